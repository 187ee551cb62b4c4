#include "benchgroup.h"

#include "toolkit/formfonts.h"
#include "ui_benchgroup.h"

namespace zentrav {

BenchGroup::BenchGroup(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::BenchGroup>())
{
    ui_->setupUi(this);
    // The form gives its font heights in pixels; the main window applies them
    // too, but the form is also built on its own (tests, tools).
    toolkit::applyFontPixelSizes(this);
}

BenchGroup::~BenchGroup() = default;

} // namespace zentrav
