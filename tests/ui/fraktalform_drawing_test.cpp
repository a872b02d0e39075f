// Drawing in the window as a user does it: "rita " on each tab, stopping with a double-click,
// drawings nested in a drawing's event pump, switching tabs and closing the window meanwhile.
#include "window_test_support.h"

#include "fractal/fields/draw_params.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>

#include <functional>

namespace {

// Presses the window's buttons and compares the pixels left in each picture's bitmap with a
// reference. A click returns only when its drawing has ended, and the drawing pumps events as it
// goes. DuringPumpAfterChange is therefore set up before the click, to put a test's own action,
// such as a double-click, a second drawing or a close, inside one of those pumps. Many tests blank
// the picture first, so that the pixels it opened with cannot pass for new ones. A stop after the
// first change leaves columns 0 to 39 drawn and the rest as they were.
struct KnownPixel {
    int x, y;
    uint32_t argb;
};

// One tab's controls as pointers to members, because the table is built before there is a window.
// Each test applies them to its own window with `window.get()->*tab.picture`.
struct TabDrawing {
    const char* name;
    PictureView* TTabbedForm::*picture;
    QPushButton* TTabbedForm::*button;
    QWidget* TTabbedForm::*page;
    View view;
    // Literal colours, checked in addition to the comparison with what the stored texts draw.
    std::vector<KnownPixel> known;
};

const TabDrawing kTabDrawings[] = {
    {"mandelbrot", &TTabbedForm::Image1, &TTabbedForm::Button1, &TTabbedForm::TabItem1,
     View::Mandelbrot,
     {{0, 0, 0xFF21B682}, {232, 200, 0xFFFFE5AA}}},
    {"julia", &TTabbedForm::Image2, &TTabbedForm::Button2, &TTabbedForm::TabItem2,
     View::Julia,
     {{0, 0, 0xFFFFFFFE}, {300, 300, 0xFF9B75D5}}},
    {"dragon", &TTabbedForm::Image3, &TTabbedForm::Button3, &TTabbedForm::TabItem3,
     View::Dragon,
     {{0, 0, 0xFFFFFFFF}, {300, 300, 0xFF371D3A}}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TabDrawing. Without it a failure would print the struct's raw bytes.
void PrintTo(const TabDrawing& tab, std::ostream* out)
{
    *out << tab.name;
}

class DrawingOnEachTab : public testing::TestWithParam<TabDrawing> {};

// Delivers the press and release directly, so the button's handler has run to its end, with all
// drawings nested in it, when this returns. The tests rely on that when they read the bitmap on
// the next line.
void ClickButton(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Nothing is clicked here: the picture that the window opens with must already match its opening
// texts.
TEST_P(DrawingOnEachTab, TheStoredPictureIsWhatTheStoredTextsDraw)
{
    const TabDrawing& tab = GetParam();
    auto window = ShowWindow();
    EXPECT_TRUE(ShowsStoredTextsDrawing(*(window.get()->*tab.picture), tab.view));
}

TEST_P(DrawingOnEachTab, RitaWithTheStoredTextsDrawsTheReferencePicture)
{
    const TabDrawing& tab = GetParam();
    auto window = ShowWindow();
    PictureView& picture = *(window.get()->*tab.picture);
    window->TabControl1->setCurrentWidget(window.get()->*tab.page);
    // Without this the stored picture, which is the same as the one to be drawn, would pass even
    // if the button did nothing.
    BlankPicture(picture);

    ClickButton(window.get()->*tab.button);

    EXPECT_TRUE(ShowsStoredTextsDrawing(picture, tab.view));
    for (const KnownPixel& pixel : tab.known)
        EXPECT_EQ(picture.Bitmap().Image().pixel(pixel.x, pixel.y), pixel.argb)
            << "pixel (" << pixel.x << ", " << pixel.y << ")";
}

TEST_P(DrawingOnEachTab, ADoubleClickOnThePictureStopsAfterFortyColumns)
{
    const TabDrawing& tab = GetParam();
    auto window = ShowWindow();
    PictureView& picture = *(window.get()->*tab.picture);
    window->TabControl1->setCurrentWidget(window.get()->*tab.page);
    const std::vector<uint32_t> blank = BlankPicture(picture);
    // Has to be set up before the click, since the click does not return until the drawing has
    // stopped.
    DuringPumpAfterChange(picture, 1, [&] { DoubleClickOver(*window, picture); });

    ClickButton(window.get()->*tab.button);

    const uint32_t width = picture.Bitmap().Width();
    const std::vector<uint32_t> drawn = BitmapPixels(picture);
    // The column range leaves out its end: columns 0 to 39 are the drawing's, and those from 40 up
    // to the width still hold the blank pixels.
    EXPECT_TRUE(ShowsStoredTextsDrawing(picture, tab.view, 0, 40));
    EXPECT_TRUE(SameColumns(drawn, blank, width, 40, width));
}

// Each drawing so started is stopped after its first columns, which is enough to show the press.
TEST_P(DrawingOnEachTab, ReturnOrEnterPressesTheFocusedButton)
{
    const TabDrawing& tab = GetParam();
    auto window = ShowWindow();
    window->TabControl1->setCurrentWidget(window.get()->*tab.page);
    PictureView& picture = *(window.get()->*tab.picture);
    QPushButton* button = window.get()->*tab.button;
    button->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // The keys below go to whichever widget has the focus, so the test ends here if that is not
    // the button.
    ASSERT_EQ(QApplication::focusWidget(), button);
    QSignalSpy presses(button, &QPushButton::clicked);
    // Key_Return is the main key and Key_Enter the one on the keypad; Qt reports them as different
    // keys.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Set up again for each key, since each press starts a drawing of its own that needs its
        // own stop.
        DuringPumpAfterChange(picture, 1, [&] { DoubleClickOver(*window, picture); });
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    EXPECT_EQ(presses.count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Tabs, DrawingOnEachTab, testing::ValuesIn(kTabDrawings),
                         [](const testing::TestParamInfo<TabDrawing>& info) { return std::string(info.param.name); });

// Other ways a double-click reaches the Mandelbrot picture while it is drawn.
struct StopGesture {
    const char* name;
    // Takes the window as an argument because the table below exists before any test has opened
    // one.
    std::function<void(TTabbedForm&)> deliver;
};

void PrintTo(const StopGesture& gesture, std::ostream* out)
{
    *out << gesture.name;
}

// The label lies over the Mandelbrot picture and lets the mouse through, so a double-click aimed
// at it has to stop the drawing just as one on the bare picture does.
const StopGesture kStopGestures[] = {
    {"DoubleClickOnTheLabelOverThePicture",
     [](TTabbedForm& window) { DoubleClickOver(window, *window.infolabel); }},
    {"DoubleTapOnThePicture", [](TTabbedForm& window) { DoubleTapOver(window, *window.Image1); }},
};

class StopByGesture : public testing::TestWithParam<StopGesture> {};

TEST_P(StopByGesture, StopsTheDrawingAfterFortyColumns)
{
    auto window = ShowWindow();
    const std::vector<uint32_t> blank = BlankPicture(*window->Image1);
    DuringPumpAfterChange(*window->Image1, 1, [&] { GetParam().deliver(*window); });

    ClickButton(window->Button1);

    const std::vector<uint32_t> drawn = BitmapPixels(*window->Image1);
    EXPECT_TRUE(ShowsStoredTextsDrawing(*window->Image1, View::Mandelbrot, 0, 40));
    EXPECT_TRUE(SameColumns(drawn, blank, 500, 40, 500));
}

INSTANTIATE_TEST_SUITE_P(Drawing, StopByGesture, testing::ValuesIn(kStopGestures),
                         [](const testing::TestParamInfo<StopGesture>& info) { return std::string(info.param.name); });

// Double-clicks with the right and the middle button arrive at a moment when one with the left
// button would stop the drawing. The picture must still be drawn to its last column.
TEST(Drawing, OnlyTheLeftButtonStops)
{
    auto window = ShowWindow();
    BlankPicture(*window->Image1);
    DuringPumpAfterChange(*window->Image1, 1, [&] {
        DoubleClickOver(*window, *window->Image1, Qt::RightButton);
        DoubleClickOver(*window, *window->Image1, Qt::MiddleButton);
    });

    ClickButton(window->Button1);

    EXPECT_TRUE(ShowsStoredTextsDrawing(*window->Image1, View::Mandelbrot));
}

TEST(Drawing, ADoubleClickWithNoDrawingChangesNothing)
{
    auto window = ShowWindow();
    const std::vector<uint32_t> stored = BitmapPixels(*window->Image1);

    DoubleClickOver(*window, *window->Image1);
    QCoreApplication::processEvents();
    EXPECT_EQ(BitmapPixels(*window->Image1), stored);

    // A stop request kept from the double-click above would end this drawing early, so a whole
    // picture shows that none was left pending.
    BlankPicture(*window->Image1);
    ClickButton(window->Button1);
    EXPECT_TRUE(ShowsStoredTextsDrawing(*window->Image1, View::Mandelbrot));
}

// The outer drawing fills columns 0 to 39, the nested one then redraws columns 0 to 499 with the
// new texts, and the outer one goes on from column 40 with the values it read at its own start.
TEST(Drawing, ANestedDrawingOfTheSameViewRunsToItsEndThenTheFirstGoesOn)
{
    auto window = ShowWindow();
    MandelbrotFields wholeSet;
    wholeSet.X0 = "-2";
    wholeSet.X1 = "1.2";
    wholeSet.Y0 = "-1.2";
    wholeSet.Y1 = "1.2";
    wholeSet.adderEd = "20593";
    // The texts change while the outer drawing is under way, so only the nested drawing may pick
    // them up.
    DuringPumpAfterChange(*window->Image1, 1, [&] {
        window->X0->setText(QString::fromStdString(wholeSet.X0));
        window->X1->setText(QString::fromStdString(wholeSet.X1));
        window->Y0->setText(QString::fromStdString(wholeSet.Y0));
        window->Y1->setText(QString::fromStdString(wholeSet.Y1));
        window->adderEd->setText(QString::fromStdString(wholeSet.adderEd));
        ClickButton(window->Button1);
    });

    ClickButton(window->Button1);

    // The nested drawing redrew the whole picture; the first one then drew columns 40 and on.
    const std::vector<uint32_t> drawn = BitmapPixels(*window->Image1);
    EXPECT_TRUE(SameColumns(drawn, ReferencePicture(wholeSet, 500, 608), 500, 0, 40));
    EXPECT_TRUE(ShowsStoredTextsDrawing(*window->Image1, View::Mandelbrot, 40));
}

// A double-click on "rita " during a drawing whose blocks outlast the time between pumps: the second
// click is posted at the pump after the fourth block, so that it comes in the next pump, while the
// fifth block is computed (on a quick machine, at the pump after it). It redraws the picture inside
// that pump, and the first drawing then goes on into its own bitmap.
TEST(Drawing, ADoubleClickOnRitaDuringADeepDrawingDrawsThePictureTwice)
{
    auto window = ShowWindow();
    window->TabControl1->setCurrentWidget(window->TabItem3);
    window->Daddered->setText("1");
    DuringPumpAfterChange(*window->Image3, 4, [&] {
        // Queued, not called directly, so that the click does not run in the pump that posts it
        // but in a later one.
        QMetaObject::invokeMethod(qApp, [&] { ClickButton(window->Button3); }, Qt::QueuedConnection);
    });
    ClickButton(window->Button3);
    const std::vector<uint32_t> drawnTwice = BitmapPixels(*window->Image3);

    // A third, undisturbed drawing from the same texts serves as the reference for the interrupted
    // pair.
    ClickButton(window->Button3);
    EXPECT_EQ(drawnTwice, BitmapPixels(*window->Image3));
}

// The field readers of all the views fill the one DrawParams, so the nested Julia drawing
// overwrites what the Mandelbrot drawing was using. The Mandelbrot picture comes out whole only if
// its drawing goes on with its own values.
TEST(Drawing, ANestedDrawingOfAnotherViewLeavesTheFirstItsOwnParameters)
{
    auto window = ShowWindow();
    BlankPicture(*window->Image1);
    BlankPicture(*window->Image2);
    DuringPumpAfterChange(*window->Image1, 1, [&] {
        window->TabControl1->setCurrentWidget(window->TabItem2);
        ClickButton(window->Button2);
    });

    ClickButton(window->Button1);

    EXPECT_TRUE(ShowsStoredTextsDrawing(*window->Image2, View::Julia));
    EXPECT_TRUE(ShowsStoredTextsDrawing(*window->Image1, View::Mandelbrot));
}

TEST(Drawing, AStopDuringANestedDrawingStopsItAndTheOneItInterrupted)
{
    auto window = ShowWindow();
    const std::vector<uint32_t> blankMandelbrot = BlankPicture(*window->Image1);
    const std::vector<uint32_t> blankJulia = BlankPicture(*window->Image2);
    DuringPumpAfterChange(*window->Image1, 1, [&] {
        window->TabControl1->setCurrentWidget(window->TabItem2);
        ClickButton(window->Button2);
    });
    // This drawing runs inside the Mandelbrot drawing's first pump, so the double-click arrives
    // with two drawings under way. Both must end with 40 columns, though only the Julia picture
    // was clicked.
    DuringPumpAfterChange(*window->Image2, 1, [&] { DoubleClickOver(*window, *window->Image2); });

    ClickButton(window->Button1);

    const std::vector<uint32_t> julia = BitmapPixels(*window->Image2);
    EXPECT_TRUE(ShowsStoredTextsDrawing(*window->Image2, View::Julia, 0, 40));
    EXPECT_TRUE(SameColumns(julia, blankJulia, 600, 40, 600));
    const std::vector<uint32_t> mandelbrot = BitmapPixels(*window->Image1);
    EXPECT_TRUE(ShowsStoredTextsDrawing(*window->Image1, View::Mandelbrot, 0, 40));
    EXPECT_TRUE(SameColumns(mandelbrot, blankMandelbrot, 500, 40, 500));
}

TEST(Drawing, SwitchingTabsKeepsEachPictureAndDoesNotStopADrawing)
{
    auto window = ShowWindow();
    ClickButton(window->Button1);
    const std::vector<uint32_t> mandelbrot = BitmapPixels(*window->Image1);
    window->TabControl1->setCurrentWidget(window->TabItem3);
    BlankPicture(*window->Image3);
    // Hides the dragon page after the first change; the drawing must still reach its end.
    DuringPumpAfterChange(*window->Image3, 1, [&] { window->TabControl1->setCurrentWidget(window->TabItem2); });
    ClickButton(window->Button3);
    const std::vector<uint32_t> dragon = BitmapPixels(*window->Image3);
    EXPECT_TRUE(ShowsStoredTextsDrawing(*window->Image3, View::Dragon));

    // Going back and forth shows and repaints each page, which must leave the bitmaps as they
    // were.
    for (QWidget* page : {window->TabItem1, window->TabItem3, window->TabItem2, window->TabItem1}) {
        window->TabControl1->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(BitmapPixels(*window->Image1), mandelbrot);
    EXPECT_EQ(BitmapPixels(*window->Image3), dragon);
}

// A close request made during a drawing, or during a drawing nested in it, closes the window only
// after every drawing has ended; the program's event loop then ends, the window being its last.
class CloseDuringDrawing : public testing::TestWithParam<bool> {};

TEST_P(CloseDuringDrawing, ClosesOnlyAfterTheOutermostDrawing)
{
    const bool nested = GetParam();
    auto window = ShowWindow();
    BlankPicture(*window->Image1);
    BlankPicture(*window->Image2);
    // Stays false if the second change never comes, so the check at the end also shows that the
    // drawing went on after the close request.
    bool openAfterTheCloseRequest = false;
    PictureView& closedDuring = nested ? *window->Image2 : *window->Image1;
    // In the nested case the Julia drawing starts in the first pump of the Mandelbrot drawing, and
    // the close request comes inside the Julia drawing.
    if (nested)
        DuringPumpAfterChange(*window->Image1, 1, [&] { ClickButton(window->Button2); });
    DuringPumpAfterChange(closedDuring, 1, [&] { window->close(); });
    // The second change of the outer drawing comes after the close request in both cases, because
    // a nested drawing begins and ends within the pump that follows the first change.
    DuringPumpAfterChange(*window->Image1, 2, [&] { openAfterTheCloseRequest = window->isVisible(); });

    // The click comes from the program's own event loop, which must end once the window has closed.
    QTimer::singleShot(0, window->Button1, [&] { ClickButton(window->Button1); });
    // Differs from the 0 that exec returns when the last window closes, so a loop ended by the
    // guard fails the check instead of hanging the test run.
    constexpr int kLoopNeverEnded = 2;
    QTimer loopGuard;
    loopGuard.setSingleShot(true);
    QObject::connect(&loopGuard, &QTimer::timeout, [] { QCoreApplication::exit(kLoopNeverEnded); });
    loopGuard.start(std::chrono::minutes(2));
    EXPECT_EQ(QApplication::exec(), 0);

    EXPECT_TRUE(openAfterTheCloseRequest);
    EXPECT_FALSE(window->isVisible());
    // The close request must not cut the drawing short.
    EXPECT_TRUE(ShowsStoredTextsDrawing(*window->Image1, View::Mandelbrot));
    if (nested) {
        EXPECT_TRUE(ShowsStoredTextsDrawing(*window->Image2, View::Julia));
    }
}

// Runs the test with false and then true; the names tell the two apart in the results.
INSTANTIATE_TEST_SUITE_P(Drawing, CloseDuringDrawing, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "NestedDrawing" : "Drawing");
                         });

} // namespace
