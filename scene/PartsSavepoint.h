#pragma once

// Keeps the Material tables as they were around a parts display: the displays fill and empty
// the shared `parts` table, which an open optimisation run still reads. Everything written
// while the guard lives is rolled back when it goes.
class PartsSavepoint
{
public:
    PartsSavepoint();
    ~PartsSavepoint();
    PartsSavepoint(const PartsSavepoint &) = delete;
    PartsSavepoint &operator=(const PartsSavepoint &) = delete;

private:
    bool m_open = false;
};
