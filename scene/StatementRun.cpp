/*
 * Opens a run on Material and closes it once, in end() or the destructor, and only if this object
 * began it.
 */
#include "scene/StatementRun.h"

#include "scene/Material.h"

StatementRun::StatementRun()
    : m_own(Material::beginRun(nullptr))
{
}

StatementRun::StatementRun(Failures &failures)
    : m_own(Material::beginRun(&failures))
{
}

StatementRun::~StatementRun()
{
    end();
}

void StatementRun::end()
{
    if (m_own)
        Material::endRun();
    m_own = false;
}

bool StatementRun::stopped() const
{
    return Material::runStopped();
}
