// The right column of the bench page (benchcolumn.ui): the resistor values, the
// result labels and the six parameter boxes. The main window hosts it at the
// page's left 565, top 0.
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
