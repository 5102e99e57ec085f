#pragma once

#include <QMetaMethod>
#include <QMetaObject>

// Method indexes for QMetaObject::connect(sender, index, receiver, index): such a connection
// gets no function object of its own, which counts where every item makes several. A name the
// class does not have would connect nothing, silently, so a missing method stops the program.
namespace MethodIndex {

int slot(const QMetaObject &type, const char *signature);

template<typename Signal>
int signal(Signal signal)
{
    const int index = QMetaMethod::fromSignal(signal).methodIndex();
    if (index < 0)
        qFatal("not a signal");
    return index;
}

} // namespace MethodIndex
