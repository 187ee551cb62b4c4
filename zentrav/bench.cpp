// The bench: power, track bars and the shared steps (placeholder until the bench lands).
#include "form1.h"

namespace zentrav {

void TForm1::connectBenchEvents() {}
void TForm1::SpeedButton1Click() {}
void TForm1::TB1Change() {}
void TForm1::TB2Change() {}
void TForm1::RandomBalance() {}
QString TForm1::TenthsText(int) { return QString(); }
void TForm1::CheckWorkDone() {}
void TForm1::SaveStudRec() {}

} // namespace zentrav
