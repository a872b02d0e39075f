// The window as a user first sees it: every control's kind, place, texts, hints and focus order,
// the caption and size, the opening tab, and what a resize keeps.
#include "window_test_support.h"

#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include <optional>
#include <set>

namespace {

// Compares the window that ShowWindow opens with tables of expected values: names, classes,
// parents, places, texts, hints, focus order and sizes. Each test opens its own window, so a
// resize or typed text in one cannot affect another. Controls are found by object name or through
// the window's fields, and one test checks that both lead to the same objects. Before a test
// measures or focuses something on another page it makes that page current and processes events,
// so that pending layout and focus changes have taken effect.
struct ControlRow {
    const char* name;
    // The exact class name from the meta-object, so a base class or a derived one does not match.
    const char* kind;
    const char* parent;
    // Relative to the parent, as QWidget::geometry gives it: the controls on a page count from the
    // page's corner, not the window's.
    QRect geometry;
    const char* text;
    const char* hint;
    // Set for the edits and empty for every other kind; the test checks both.
    std::optional<int> maxLength;
};

const char* const kPictureHint = "dubbelklicka på pågående ritning för att avbryta";

// Each page's controls, the page shown while they are checked.
const ControlRow kControlRows[] = {
    {"HeaderToolBar", "QToolBar", "TabbedForm", {0, 0, 416, 48}, "", "", {}},
    {"ToolBarLabel", "QLabel", "HeaderToolBar", {0, 0, 416, 48}, "fraktaler.tallvinge 2024-03-13", "", {}},
    {"TabControl1", "TabControl", "TabbedForm", {0, 48, 416, 566}, "", "", {}},

    {"Image1", "PictureView", "TabItem1", {2, 2, 412, 513}, "", kPictureHint, {}},
    {"infolabel", "QLabel", "TabItem1", {4, 6, 407, 34},
     "Xmin, Xmax, Ymin, Ymax, adder för olika projektioner i mandelbrootmängden", "", {}},
    {"X0", "QLineEdit", "TabItem1", {26, 44, 76, 32}, "-0.745464",
     "ange Xmin med decimaler, ex [-2.0303] [-0.76453889] [-0.749337] [-0.691594] [-0.745464]", 10},
    {"X1", "QLineEdit", "TabItem1", {26, 80, 76, 32}, "-0.745388",
     "ange Xmax med decimaler, ex [1.2] [-0.7665464] [-0.744948] [-0.690089] [-0.745388] ", 10},
    {"Y0", "QLineEdit", "TabItem1", {140, 44, 76, 32}, "0.112967",
     "ange Ymin med decimaler, ex [-1.2] [0.093030] [0.109349]  [0.386608] [0.112967]", 10},
    {"Y1", "QLineEdit", "TabItem1", {140, 80, 76, 32}, "0.113030",
     "ange Ymax med decimaler, ex [1.2] [0.102967] [0.115851] [0.387494] [0.113030]", 10},
    {"Button1", "QPushButton", "TabItem1", {338, 46, 65, 65}, "rita ", "", {}},
    {"adderEd", "QLineEdit", "TabItem1", {245, 68, 76, 32}, "21042",
     "färg-adder heltal ex [20593] [53266] [42363] [21042] [26904]", 10},

    {"Image2", "PictureView", "TabItem2", {2, 2, 412, 513}, "", kPictureHint, {}},
    {"Button2", "QPushButton", "TabItem2", {335, 54, 65, 65}, "rita ", "", {}},
    {"P", "QLineEdit", "TabItem2", {34, 52, 76, 32}, "0.318623",
     "ange P med decimaler, ex [0.3186623] [0.318623] 0.268545] [0.268545] [-1.258842]", 10},
    {"Q", "QLineEdit", "TabItem2", {34, 88, 76, 32}, "0.429799",
     "ange Q med decimaler, ex [0.429799] [0.44699] [-0.003483] [-0.003483] [-0264756]", 10},
    {"N", "QLineEdit", "TabItem2", {138, 76, 63, 32}, "48", "ange N antal med heltal, ex [48] [256] [64] [32] [256]",
     10},
    {"Jaddered", "QLineEdit", "TabItem2", {245, 76, 68, 32}, "01", "färg-adder heltal ex [61487] [2] [48] [3] [10000]",
     10},
    {"Label1", "QLabel", "TabItem2", {9, 14, 407, 34}, "P, Q, antal, adder för olika projektioner i juliamängden", "",
     {}},

    {"Image3", "PictureView", "TabItem3", {2, 2, 412, 513}, "", kPictureHint, {}},
    {"Button3", "QPushButton", "TabItem3", {335, 62, 65, 65}, "rita ", "rita upp bilden enligt valda värden", {}},
    {"Daddered", "QLineEdit", "TabItem3", {221, 84, 76, 32}, "61699",
     "färg-adder heltal ex [20593] [53266] [42363] [21042] [26904]", 10},
    {"Qd", "QLineEdit", "TabItem3", {42, 96, 76, 32}, "0.967049",
     "ange Q med decimaler, ex [0.789799] [-0.929857] [0.853483] [-0.65330 [0.003483] ", 10},
    {"Pd", "QLineEdit", "TabItem3", {42, 60, 76, 32}, "1.646009",
     "ange P med decimaler, ex [1.646009] [2.447261] [1.415414] [2.797809] [2.998122]", 10},
    {"Label2", "QLabel", "TabItem3", {9, 22, 407, 34}, "P, Q,  adder för olika projektioner i juliadragon-mängden", "",
     {}},
};

// The expected texts hold letters such as å and ä, which take two bytes each in UTF-8 and have to
// be decoded before they are compared.
QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// Tries each kind that carries a text in turn; qobject_cast gives null for a control of another
// kind.
QString TextOf(QWidget* control)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* button = qobject_cast<QPushButton*>(control))
        return button->text();
    // A null QString equals an empty one, so tool bars, tab controls and pictures match the "" in
    // their rows.
    return {};
}

// Shows the page that holds the control, if it lies on one.
void ShowPageOf(TTabbedForm& window, QWidget* control)
{
    // The tool bar, its label and the tab control lie on no page, so for them the current page
    // stays as it is.
    for (QWidget* page : {window.TabItem1, window.TabItem2, window.TabItem3})
        if (page->isAncestorOf(control))
            window.TabControl1->setCurrentWidget(page);
    QCoreApplication::processEvents();
}

TEST(WindowLayout, EveryControlHasItsKindPlaceTextAndHint)
{
    auto window = ShowWindow();
    for (const ControlRow& row : kControlRows) {
        SCOPED_TRACE(row.name);
        auto* control = window->findChild<QWidget*>(Utf8(row.name));
        // Ends the test at a missing control, since the lines below use the pointer.
        ASSERT_NE(control, nullptr);
        ShowPageOf(*window, control);
        EXPECT_STREQ(control->metaObject()->className(), row.kind);
        // The direct parent, so a control wrapped in another container fails here even if it looks
        // right on the screen.
        EXPECT_EQ(control->parentWidget()->objectName(), Utf8(row.parent));
        EXPECT_EQ(control->geometry(), row.geometry);
        EXPECT_EQ(TextOf(control), Utf8(row.text));
        EXPECT_EQ(control->toolTip(), Utf8(row.hint));
        // An empty optional never equals an int, so an edit whose row gives no maximum length
        // fails too.
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            EXPECT_EQ(edit->maxLength(), row.maxLength);
        else
            EXPECT_FALSE(row.maxLength.has_value());
    }
}

// The lookup by name in the test above and the fields used elsewhere must mean the same objects.
// The table holds QObject pointers because GestureManager1 sits in it beside the widgets.
TEST(WindowLayout, ControlsAreTheWindowsNamedFields)
{
    auto window = ShowWindow();
    const std::pair<QObject*, const char*> fields[] = {
        {window->HeaderToolBar, "HeaderToolBar"}, {window->ToolBarLabel, "ToolBarLabel"},
        {window->TabControl1, "TabControl1"},     {window->TabItem1, "TabItem1"},
        {window->TabItem2, "TabItem2"},           {window->TabItem3, "TabItem3"},
        {window->GestureManager1, "GestureManager1"}, {window->Button1, "Button1"},
        {window->Image1, "Image1"},               {window->X0, "X0"},
        {window->X1, "X1"},                       {window->Y0, "Y0"},
        {window->Y1, "Y1"},                       {window->adderEd, "adderEd"},
        {window->infolabel, "infolabel"},         {window->Label1, "Label1"},
        {window->P, "P"},                         {window->Q, "Q"},
        {window->N, "N"},                         {window->Jaddered, "Jaddered"},
        {window->Button2, "Button2"},             {window->Image2, "Image2"},
        {window->Label2, "Label2"},               {window->Pd, "Pd"},
        {window->Qd, "Qd"},                       {window->Daddered, "Daddered"},
        {window->Button3, "Button3"},             {window->Image3, "Image3"},
    };
    for (const auto& [field, name] : fields) {
        ASSERT_NE(field, nullptr) << name;
        EXPECT_EQ(field->objectName(), Utf8(name));
    }
}

TEST(WindowLayout, TabsShareTheWidthAndOnlyTheFirstHasAnIcon)
{
    struct TabRow {
        QWidget* page;
        const char* text;
        QRect button;
        bool icon;
    };
    auto window = ShowWindow();
    // The window's 416 pixels do not divide by three: the first two tabs get 138 each and the last
    // one the remaining 140.
    const TabRow tabs[] = {
        {window->TabItem1, "mandelbroot", {0, 0, 138, 49}, true},
        {window->TabItem2, "juliamängd", {138, 0, 138, 49}, false},
        {window->TabItem3, "juliadragons", {276, 0, 140, 49}, false},
    };
    QTabBar* bar = window->TabControl1->tabBar();
    ASSERT_EQ(window->TabControl1->count(), 3);
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(tabs[index].text);
        EXPECT_EQ(window->TabControl1->widget(index), tabs[index].page);
        EXPECT_EQ(window->TabControl1->tabText(index), Utf8(tabs[index].text));
        EXPECT_EQ(bar->tabRect(index), tabs[index].button);
        EXPECT_EQ(!window->TabControl1->tabIcon(index).isNull(), tabs[index].icon);
        // Each page is made current before its size is read, so that the size is the one it has
        // when shown.
        window->TabControl1->setCurrentIndex(index);
        QCoreApplication::processEvents();
        // The tab control is 566 high and its tabs take 49, which leaves 517 for the page.
        EXPECT_EQ(tabs[index].page->size(), QSize(416, 517));
    }
    // The icon holds a single 64 by 64 picture and no other sizes.
    EXPECT_EQ(window->TabControl1->tabIcon(0).availableSizes(), QList<QSize>{QSize(64, 64)});
}

TEST(WindowLayout, CaptionSizeAndOpeningTab)
{
    auto window = ShowWindow();
    EXPECT_EQ(window->windowTitle(), Utf8("fraktaler 2024"));
    EXPECT_EQ(window->size(), QSize(416, 614));
    // The first page is open, so its picture is visible while the Julia picture, on a page behind
    // it, is not.
    EXPECT_EQ(window->TabControl1->currentWidget(), window->TabItem1);
    EXPECT_TRUE(window->Image1->isVisible());
    EXPECT_FALSE(window->Image2->isVisible());
    EXPECT_EQ(window->Button2->palette().color(QPalette::ButtonText), QColor(Qt::black));
}

TEST(WindowLayout, FocusMovesThroughEachPageInTabOrder)
{
    auto window = ShowWindow();
    // The order in which Tab visits the controls, which is not their order from left to right or
    // top to bottom: on the first page it goes from Y1 to X0, then Y0 and X1.
    const std::pair<QWidget*, std::vector<QWidget*>> pages[] = {
        {window->TabItem1, {window->Button1, window->adderEd, window->Y1, window->X0, window->Y0, window->X1}},
        {window->TabItem2, {window->Button2, window->Jaddered, window->N, window->P, window->Q}},
        {window->TabItem3, {window->Button3, window->Daddered, window->Pd, window->Qd}},
    };
    for (const auto& [page, order] : pages) {
        SCOPED_TRACE(page->objectName().toStdString());
        window->TabControl1->setCurrentWidget(page);
        order.front()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Starts with the widget that really has the focus, so a button that refused it shows up
        // as a wrong first entry.
        std::vector<QWidget*> visited{QApplication::focusWidget()};
        // Presses Tab once fewer than there are controls: five times for the six on the first
        // page. Each key goes to the widget that the last one moved the focus to.
        while (visited.size() < order.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget());
        }
        EXPECT_EQ(visited, order);
    }
    // Labels and pictures take no focus at all, neither by Tab nor by a click.
    for (QWidget* control : std::initializer_list<QWidget*>{window->infolabel, window->Label1, window->Label2,
                                                            window->ToolBarLabel, window->Image1, window->Image2,
                                                            window->Image3})
        EXPECT_EQ(control->focusPolicy(), Qt::NoFocus) << control->objectName().toStdString();
}

TEST(WindowLayout, AnEditTakesNoEleventhCharacter)
{
    auto window = ShowWindow();
    for (QLineEdit* edit : {window->X0, window->N, window->Daddered}) {
        edit->setFocus();
        // The typed text has to replace the stored one. X0 opens with the nine characters of
        // -0.745464, which would leave room for only one more.
        edit->selectAll();
        // Twelve characters are typed, and the last two must be dropped.
        QTest::keyClicks(edit, "123456789012");
        EXPECT_EQ(edit->text(), Utf8("1234567890")) << edit->objectName().toStdString();
    }
}

TEST(WindowLayout, LabelsOverAPictureLetTheMouseThrough)
{
    auto window = ShowWindow();
    const std::pair<QLabel*, PictureView*> labels[] = {
        {window->infolabel, window->Image1}, {window->Label1, window->Image2}, {window->Label2, window->Image3}};
    for (const auto& [label, picture] : labels) {
        // childAt finds only visible widgets, so the label's page has to be the current one.
        window->TabControl1->setCurrentWidget(label->parentWidget());
        QCoreApplication::processEvents();
        // childAt takes a point in the window's own coordinates, while the label's rectangle
        // starts at its own corner.
        const QPoint centre = label->mapTo(window.get(), label->rect().center());
        // childAt passes over widgets that are transparent for mouse events, so it gives the
        // picture beneath the label. Double-clicks on a label reach the drawing in this way.
        EXPECT_EQ(window->childAt(centre), picture) << label->objectName().toStdString();
    }
}

// A width at which every label's text lies on one line.
constexpr int kOneLineWidth = 10000;

// The tab captions are 11 pixels high and have their whole area for the text, which fits their
// height: the Julia and dragon captions on one line, the Mandelbrot caption wrapped onto two.
TEST(WindowLayout, TabCaptionsAreElevenPixelsHighAndFitTheirHeight)
{
    auto window = ShowWindow();
    const std::pair<QLabel*, bool> captions[] = {
        {window->infolabel, true}, {window->Label1, false}, {window->Label2, false}};
    for (const auto& [label, wraps] : captions) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->font().pixelSize(), 11);
        // Equal rectangles mean that no margin or frame takes room from the text.
        EXPECT_EQ(label->contentsRect(), label->rect());
        // Measured at the label's own width: a wrapped label's sizeHint is measured at a narrower one.
        const int height = label->heightForWidth(label->width());
        EXPECT_LE(height, label->height());
        // A text that is taller at the label's width than on one very wide line has been wrapped.
        EXPECT_EQ(height > label->heightForWidth(kOneLineWidth), wraps);
    }
}

// In the narrowest window, too narrow for the header text on one line, the text wraps within the
// tool bar.
TEST(WindowLayout, TheHeaderTextWrapsInANarrowWindow)
{
    auto window = ShowWindow();
    // Only the width shrinks; the height stays, so the tool bar has no reason to change its own.
    window->resize(window->minimumWidth(), window->height());
    QCoreApplication::processEvents();
    QLabel* label = window->ToolBarLabel;
    EXPECT_TRUE(label->isVisible());
    // The label fills the whole tool bar, so the height check at the end holds for the bar as
    // well.
    EXPECT_EQ(label->geometry(), window->HeaderToolBar->rect());
    // Makes sure that the text really is wider than the label, since otherwise the wrapping below
    // would not be put to the test.
    EXPECT_LT(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    const int height = label->heightForWidth(label->width());
    EXPECT_GT(height, label->heightForWidth(kOneLineWidth));
    EXPECT_LE(height, label->height());
}

TEST(WindowLayout, AResizeKeepsBitmapsAndControlPlacesAndStretchesTheRest)
{
    auto window = ShowWindow();
    window->resize(700, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->HeaderToolBar->geometry(), QRect(0, 0, 700, 48));
    // The tool bar keeps its 48 pixels, and the tab control takes the other 852 of the 900.
    EXPECT_EQ(window->TabControl1->geometry(), QRect(0, 48, 700, 852));
    // The page is 852 - 49 = 803 high, and the picture keeps a margin of 2 on each side: 700 - 4 =
    // 696 by 803 - 4 = 799.
    EXPECT_EQ(window->Image1->geometry(), QRect(2, 2, 696, 799));
    // The edits and buttons neither move nor grow; these are the places they have in the table of
    // controls.
    EXPECT_EQ(window->X0->geometry(), QRect(26, 44, 76, 32));
    EXPECT_EQ(window->Button1->geometry(), QRect(338, 46, 65, 65));
    // The bitmaps have sizes of their own, which do not follow the size of the view that shows
    // them.
    const std::pair<PictureView*, QSize> pictures[] = {
        {window->Image1, {500, 608}}, {window->Image2, {600, 789}}, {window->Image3, {600, 600}}};
    for (const auto& [picture, size] : pictures)
        EXPECT_EQ(picture->Bitmap().Image().size(), size) << picture->objectName().toStdString();
}

TEST(WindowLayout, StoredPicturesAndIconAreRichPictures)
{
    // A blank or failed picture has one colour or none, far below this limit, so the check needs
    // no exact pixels.
    constexpr size_t kFewestColors = 64;
    auto window = ShowWindow();
    const QImage icon = window->TabControl1->tabIcon(0).pixmap(64, 64).toImage();
    for (const QImage& picture : {window->Image1->Bitmap().Image(), window->Image2->Bitmap().Image(),
                                  window->Image3->Bitmap().Image(), icon}) {
        // The set keeps each colour once, so its size is the number of different colours in the
        // picture.
        std::set<QRgb> colors;
        for (int row = 0; row < picture.height(); ++row)
            for (int column = 0; column < picture.width(); ++column)
                colors.insert(picture.pixel(column, row));
        EXPECT_GE(colors.size(), kFewestColors) << picture.width() << "x" << picture.height();
    }
}

TEST(WindowLayout, ViewQueriesGiveEachBitmapsSize)
{
    auto window = ShowWindow();
    const QSize sizes[] = {{500, 608}, {600, 789}, {600, 600}};
    // The view numbers 0, 1 and 2 follow the order of the tabs: Mandelbrot, Julia and dragon.
    for (int view = 0; view < 3; ++view) {
        EXPECT_EQ(window->ViewWidth(view), uint32_t(sizes[view].width()));
        EXPECT_EQ(window->ViewHeight(view), uint32_t(sizes[view].height()));
        // The colour count is the same for each view, whatever the size of its bitmap.
        EXPECT_EQ(window->ViewColorCount(view), 0xFFFFFFu);
    }
}

} // namespace
