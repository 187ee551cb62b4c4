#include "benchcolumn.h"

#include "toolkit/formfonts.h"
#include "ui_benchcolumn.h"

namespace zentrav {

BenchColumn::BenchColumn(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::BenchColumn>())
{
    ui_->setupUi(this);
    // The form gives its font heights in pixels; the main window applies them
    // too, but the form is also built on its own (tests, tools).
    toolkit::applyFontPixelSizes(this);
}

BenchColumn::~BenchColumn() = default;

} // namespace zentrav
