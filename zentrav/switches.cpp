// The bench switches S1 to S9 (placeholder until the bench lands).
#include "form1.h"

namespace zentrav {

void TForm1::ChS1Click() {}
void TForm1::ChS2Click() {}
void TForm1::ChS3Click() {}
void TForm1::ChS4Click() {}
void TForm1::ChS5Click() {}
void TForm1::ChS6Click() {}
void TForm1::ChS7Click() {}
void TForm1::ChS8Click() {}
void TForm1::ChS9Click() {}

} // namespace zentrav
