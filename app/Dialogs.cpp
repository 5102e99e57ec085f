#include "app/Dialogs.h"

#include <QDialog>

namespace Dialogs {
namespace {

Handler &currentHandler()
{
    static Handler handler;
    return handler;
}

} // namespace

Handler setHandler(Handler handler)
{
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

int exec(QDialog *dialog)
{
    if (const Handler &handler = currentHandler())
        return handler(dialog);
    return dialog->exec();
}

} // namespace Dialogs
