// The bench group of the bench page (benchgroup.ui): the switches, track bars,
// voltmeters, power button and the scheme with its overlays. The main window
// hosts it in the outlook bar's first group; the handlers live in TForm1.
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
