/*
 * Shows collected failures one at a time: each warning returns before the next starts.
 */
#include "core/Failures.h"

#include "core/Messages.h"

void Failures::showWarnings(QWidget *parent) const
{
    for (const Failure &failure : m_list)
        Messages::warning(parent, failure.title, failure.text);
}
