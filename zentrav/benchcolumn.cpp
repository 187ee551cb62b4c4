#include "benchcolumn.h"

#include "ui_benchcolumn.h"

namespace zentrav {

BenchColumn::BenchColumn(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::BenchColumn>())
{
    ui_->setupUi(this);
}

BenchColumn::~BenchColumn() = default;

} // namespace zentrav
