#include "app/application.h"

#include "app/ui/messages.h"

namespace st::app {

bool Application::notify(QObject* receiver, QEvent* event) {
    // The last resort: handlers guard their own bodies (RunGuarded).
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowUncaughtError(std::current_exception());
    }
    return false;
}

}  // namespace st::app
