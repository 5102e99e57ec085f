// The members' test elevation, for the pane tests that run on the members' fixture.
#include "tests/members/MemberFixture.cpp"
