#include "tests/support/TestMain.h"

#include "core/Messages.h"

// Run by the seam test: this must fail, since nothing answers the box.
class UnexpectedBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsAWarning() { Messages::warning(nullptr, "Surprise", "nobody asked"); }
};

FRAMOR_TEST_MAIN(UnexpectedBox)
#include "unexpected_box.moc"
