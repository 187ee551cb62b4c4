#include "guarded.h"

#include "dialogs.h"
#include "errors.h"

namespace toolkit {
namespace {

int depth = 0;                    // runs under way, the outermost one counted
std::exception_ptr carriedFailure; // a nested run's failure on its way over a Qt frame

} // namespace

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
    ++depth;
    std::exception_ptr failure;
    try {
        event();
        if (depth == 1)
            raiseNestedFailure(); // one that no setter raised ends the run here
    } catch (...) {
        failure = std::current_exception();
    }
    --depth;
    if (!failure)
        return;
    if (depth > 0) {
        // The first failure ends the outer run; a later one behind it is its consequence.
        if (!carriedFailure)
            carriedFailure = failure;
        return;
    }
    carriedFailure = nullptr;
    showErrorBox(exceptionText(failure));
}

void raiseNestedFailure()
{
    if (depth == 0 || !carriedFailure)
        return;
    std::exception_ptr failure = carriedFailure;
    carriedFailure = nullptr;
    std::rethrow_exception(failure);
}

ModalLevel::ModalLevel() : depth_(depth), carried_(carriedFailure)
{
    depth = 0;
    carriedFailure = nullptr;
}

ModalLevel::~ModalLevel()
{
    depth = depth_;
    carriedFailure = carried_;
}

} // namespace toolkit
