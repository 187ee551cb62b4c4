#include "guarded.h"

#include "dialogs.h"
#include "errors.h"

namespace toolkit {

QString exceptionText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void guarded(const std::function<void()> &event)
{
    if (!event)
        return;
    try {
        event();
    } catch (...) {
        showErrorBox(exceptionText(std::current_exception()));
    }
}

} // namespace toolkit
