// Host of the bench form benchcolumn.ui on the bench page.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class BenchColumn;
}

namespace zentrav {

class BenchColumn : public QWidget {
    Q_OBJECT

public:
    explicit BenchColumn(QWidget *parent = nullptr);
    ~BenchColumn() override;
    Ui::BenchColumn *ui() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::BenchColumn> ui_;
};

} // namespace zentrav
