// Host of the bench form benchgroup.ui on the bench page.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class BenchGroup;
}

namespace zentrav {

class BenchGroup : public QWidget {
    Q_OBJECT

public:
    explicit BenchGroup(QWidget *parent = nullptr);
    ~BenchGroup() override;
    Ui::BenchGroup *ui() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::BenchGroup> ui_;
};

} // namespace zentrav
