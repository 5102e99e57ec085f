#pragma once

class Failures;

// One piece of work on the catalogue database whose statements share the time limit: a job's or
// a window's read, a parts calculation. The first of its statements that is stopped at the
// limit, or refused as one stopped before with the same values, stops the run: each later
// statement of it is stopped at once, rather than each waited for in turn, until the run ends.
// The stop is told once: as the last failure that `failures` takes (the parts calculations'
// failures, shown where they are shown), or else by the stopped statement's boxes. A run begun
// while another is open joins that one and tells nothing of its own.
class StatementRun
{
public:
    StatementRun();
    explicit StatementRun(Failures &failures);
    ~StatementRun();
    StatementRun(const StatementRun &) = delete;
    StatementRun &operator=(const StatementRun &) = delete;

    // Ends the run before it goes: the boxes shown after it must find no statement refused.
    void end();
    // A statement of the open run was stopped: the rest of the run is refused.
    bool stopped() const;

private:
    bool m_own = false; // begun here, not joined
};
