// The admission test (placeholder until the test lands).
#include "form1.h"

namespace zentrav {

void TForm1::NextQuestion() {}
void TForm1::BitBtn6Click() {}
void TForm1::dxfTimer1EndOfTime() {}

} // namespace zentrav
