// Registration against the journal (placeholder until the registration lands).
#include "form1.h"

namespace zentrav {

void TForm1::BitBtn4Click() {}
void TForm1::WriteStudentBack() {}

} // namespace zentrav
