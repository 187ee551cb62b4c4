// A loopback TCP port for a server that a test starts (the private CUPS
// server, a page server): one that nothing listens on at the moment of asking.
#pragma once

namespace labtest {

// 0 when the system gave none.
int freeLoopbackPort();

} // namespace labtest
