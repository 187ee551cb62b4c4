#include "benchgroup.h"

#include "ui_benchgroup.h"

namespace zentrav {

BenchGroup::BenchGroup(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::BenchGroup>())
{
    ui_->setupUi(this);
}

BenchGroup::~BenchGroup() = default;

} // namespace zentrav
