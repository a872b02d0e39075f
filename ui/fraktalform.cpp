// The program's only window: its layout, its event handlers and the drawing routines that hand the
// pictures' bitmaps to the drawing core.
#include "fraktalform.h"

#include "picture_view.h"
#include "tab_control.h"

#include "fractal/engine/usable_processors.h"
#include "fractal/fields/field_texts.h"
#include "fractal/frame/progressive_frame.h"
#include "fractal/fields/views.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <initializer_list>
#include <string>

// Builds three tabs, each with a picture, its edits and a button, and runs the drawings they ask
// for. A button's handler reads its tab's edits into DrawParams, and RunDrawing passes these to
// RunFrame together with StopRequested, the workers and the form itself as the host. Everything
// happens on the window's thread: PumpEvents lets Qt deliver events in the middle of a drawing, so
// the handlers here can run while an earlier RunDrawing is still on the stack. The stop flag and
// the drawing depth exist for that case.
DrawParameters DrawParams;
bool StopRequested = false;

namespace {

constexpr int kClientWidth = 416;
constexpr int kClientHeight = 614;
constexpr int kHeaderHeight = 48;
constexpr int kTabHeight = 49;
constexpr int kTabIconSize = 32;
constexpr int kImageMargin = 2;
constexpr int kEditMaxLength = 10;
constexpr int kTabLabelPixelSize = 11;

// While a block of columns is computed, the window still answers its events this often.
constexpr auto kTimeBetweenPumps = std::chrono::milliseconds(10);

const char* const kPictureHint = "dubbelklicka på pågående ritning för att avbryta";

QString Text(const char* utf8)
{
    // The Swedish texts are UTF-8 bytes; decoding them explicitly keeps letters such as å and ä
    // right whatever the system's locale.
    return QString::fromUtf8(utf8);
}

// Returns the control with its own type, so that creating, naming and placing fit in one
// expression. The place is relative to the parent, which the control must already have.
template <typename Control>
Control* Place(Control* control, const char* name, QRect place)
{
    control->setObjectName(Text(name));
    control->setGeometry(place);
    return control;
}

// The layout stretches the picture over the whole page except a margin of 2 pixels. Labels, edits
// and buttons stay outside this layout and keep their fixed places when the window is resized.
PictureView* MakePicture(QWidget* page, const char* name, const char* pictureFile)
{
    auto* picture = new PictureView(QImage(Text(pictureFile)), page);
    picture->setObjectName(Text(name));
    picture->setToolTip(Text(kPictureHint));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(kImageMargin, kImageMargin, kImageMargin, kImageMargin);
    layout->addWidget(picture);
    return picture;
}

// Every label centres its text, wraps it at its width and lets clicks and double-clicks through to
// whatever lies under it.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(Text(text), parent);
    label->setObjectName(Text(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel* MakeTabLabel(QWidget* page, const char* name, QRect place, const char* text)
{
    QLabel* label = MakeLabel(page, name, text);
    label->setGeometry(place);
    QFont font = label->font();
    font.setPixelSize(kTabLabelPixelSize);
    label->setFont(font);
    return label;
}

QLineEdit* MakeEdit(QWidget* page, const char* name, QRect place, const std::string& text, const char* hint)
{
    auto* edit = Place(new QLineEdit(QString::fromStdString(text), page), name, place);
    // Qt cuts a text that is already in the edit to the new limit, so a stored text of more than
    // ten characters would be shortened here, before any drawing reads it.
    edit->setMaxLength(kEditMaxLength);
    edit->setToolTip(Text(hint));
    return edit;
}

// A focused button is pressed by Return or Enter as well as by Space; outside a dialog Qt's push
// buttons take those two keys only when they are auto-default.
QPushButton* MakeButton(QWidget* page, const char* name, QRect place)
{
    auto* button = Place(new QPushButton(Text("rita "), page), name, place);
    button->setAutoDefault(true);
    return button;
}

// Keyboard focus moves through the controls in the given order.
void ChainFocus(std::initializer_list<QWidget*> order)
{
    QWidget* previous = nullptr;
    for (QWidget* control : order) {
        // setTabOrder links two controls at a time, so the first has no call of its own: five
        // controls, as on the Julia tab, take four calls.
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

std::string Utf8(const QLineEdit* edit)
{
    // The text is passed on as typed, even when empty; making a number of it is left to the field
    // readers.
    return edit->text().toStdString();
}

} // namespace

// The pages must exist before the Build functions run, since these use them as parents, and the
// Build functions before the first click or double-click, since they create the controls that the
// handlers use.
TTabbedForm::TTabbedForm(QWidget* parent) : QWidget(parent), workers_(UsableProcessors(), BestKernel())
{
    setObjectName(Text("TabbedForm"));
    setWindowTitle(Text("fraktaler 2024"));
    resize(kClientWidth, kClientHeight);

    HeaderToolBar = new QToolBar(this);
    HeaderToolBar->setObjectName(Text("HeaderToolBar"));
    HeaderToolBar->setMovable(false);
    HeaderToolBar->setFixedHeight(kHeaderHeight);
    HeaderToolBar->setContentsMargins(0, 0, 0, 0);
    HeaderToolBar->layout()->setContentsMargins(0, 0, 0, 0);
    ToolBarLabel = MakeLabel(HeaderToolBar, "ToolBarLabel", "fraktaler.tallvinge 2024-03-13");
    // Lets the label fill the toolbar, so that its centred text stands in the middle of the window
    // instead of at the left edge.
    ToolBarLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    HeaderToolBar->addWidget(ToolBarLabel);

    TabControl1 = new TabControl(kTabHeight, this);
    TabControl1->setObjectName(Text("TabControl1"));
    TabControl1->tabBar()->setIconSize(QSize(kTabIconSize, kTabIconSize));
    TabItem1 = new QWidget;
    TabItem1->setObjectName(Text("TabItem1"));
    TabItem2 = new QWidget;
    TabItem2->setObjectName(Text("TabItem2"));
    TabItem3 = new QWidget;
    TabItem3->setObjectName(Text("TabItem3"));
    TabControl1->addTab(TabItem1, QIcon(Text(":/pictures/tab_icon.png")), Text("mandelbroot"));
    TabControl1->addTab(TabItem2, Text("juliamängd"));
    TabControl1->addTab(TabItem3, Text("juliadragons"));
    // As stored, the layout has the dragon tab selected; the window's create event (FormCreate) then
    // opens it on the Mandelbrot tab, as at every start.
    TabControl1->setCurrentWidget(TabItem3);

    // Qt already turns a double tap into a left double-click of the touched widget, the one touch
    // gesture the window answers; this object only stands for the window's gesture settings.
    GestureManager1 = new QObject(this);
    GestureManager1->setObjectName(Text("GestureManager1"));

    // The header keeps its fixed height and the tab control takes the rest: 614 - 48 = 566 pixels
    // at the opening size. Without margins or spacing the two touch each other and the window's
    // edges.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(HeaderToolBar);
    layout->addWidget(TabControl1);

    BuildMandelbrotTab();
    BuildJuliaTab();
    BuildDragonTab();
    FormCreate();
}

// The picture has to be made first: it covers the page, and Qt stacks later siblings above earlier
// ones, so that the label, edits and button lie on top of it. The other two tabs depend on the
// same order.
void TTabbedForm::BuildMandelbrotTab()
{
    QWidget* page = TabItem1;
    // The default texts fill the edits, so a click on the button without any typing draws the
    // stored view.
    const MandelbrotFields stored;
    Image1 = MakePicture(page, "Image1", ":/pictures/mandelbrot.png");
    infolabel = MakeTabLabel(page, "infolabel", QRect(4, 6, 407, 34),
                             "Xmin, Xmax, Ymin, Ymax, adder för olika projektioner i mandelbrootmängden");
    X0 = MakeEdit(page, "X0", QRect(26, 44, 76, 32), stored.X0,
                  "ange Xmin med decimaler, ex [-2.0303] [-0.76453889] [-0.749337] [-0.691594] [-0.745464]");
    X1 = MakeEdit(page, "X1", QRect(26, 80, 76, 32), stored.X1,
                  "ange Xmax med decimaler, ex [1.2] [-0.7665464] [-0.744948] [-0.690089] [-0.745388] ");
    Y0 = MakeEdit(page, "Y0", QRect(140, 44, 76, 32), stored.Y0,
                  "ange Ymin med decimaler, ex [-1.2] [0.093030] [0.109349]  [0.386608] [0.112967]");
    Y1 = MakeEdit(page, "Y1", QRect(140, 80, 76, 32), stored.Y1,
                  "ange Ymax med decimaler, ex [1.2] [0.102967] [0.115851] [0.387494] [0.113030]");
    Button1 = MakeButton(page, "Button1", QRect(338, 46, 65, 65));
    adderEd = MakeEdit(page, "adderEd", QRect(245, 68, 76, 32), stored.adderEd,
                       "färg-adder heltal ex [20593] [53266] [42363] [21042] [26904]");
    ChainFocus({Button1, adderEd, Y1, X0, Y0, X1});

    connect(Button1, &QPushButton::clicked, this, &TTabbedForm::Button1Click);
    connect(Image1, &PictureView::doubleClicked, this, &TTabbedForm::Image1DblClick);
}

void TTabbedForm::BuildJuliaTab()
{
    QWidget* page = TabItem2;
    const JuliaFields stored;
    Image2 = MakePicture(page, "Image2", ":/pictures/julia.png");
    Button2 = MakeButton(page, "Button2", QRect(335, 54, 65, 65));
    // Works on a copy of the button's palette, so only the caption's colour is fixed to black and
    // the style's other colours remain.
    QPalette blackCaption = Button2->palette();
    blackCaption.setColor(QPalette::ButtonText, Qt::black);
    Button2->setPalette(blackCaption);
    P = MakeEdit(page, "P", QRect(34, 52, 76, 32), stored.P,
                 "ange P med decimaler, ex [0.3186623] [0.318623] 0.268545] [0.268545] [-1.258842]");
    Q = MakeEdit(page, "Q", QRect(34, 88, 76, 32), stored.Q,
                 "ange Q med decimaler, ex [0.429799] [0.44699] [-0.003483] [-0.003483] [-0264756]");
    N = MakeEdit(page, "N", QRect(138, 76, 63, 32), stored.N, "ange N antal med heltal, ex [48] [256] [64] [32] [256]");
    Jaddered = MakeEdit(page, "Jaddered", QRect(245, 76, 68, 32), stored.Jaddered,
                        "färg-adder heltal ex [61487] [2] [48] [3] [10000]");
    Label1 = MakeTabLabel(page, "Label1", QRect(9, 14, 407, 34),
                          "P, Q, antal, adder för olika projektioner i juliamängden");
    ChainFocus({Button2, Jaddered, N, P, Q});

    connect(Button2, &QPushButton::clicked, this, &TTabbedForm::Button2Click);
    connect(Image2, &PictureView::doubleClicked, this, &TTabbedForm::Image2DblClick);
}

void TTabbedForm::BuildDragonTab()
{
    QWidget* page = TabItem3;
    const DragonFields stored;
    Image3 = MakePicture(page, "Image3", ":/pictures/dragon.png");
    Button3 = MakeButton(page, "Button3", QRect(335, 62, 65, 65));
    Button3->setToolTip(Text("rita upp bilden enligt valda värden"));
    Daddered = MakeEdit(page, "Daddered", QRect(221, 84, 76, 32), stored.Daddered,
                        "färg-adder heltal ex [20593] [53266] [42363] [21042] [26904]");
    Qd = MakeEdit(page, "Qd", QRect(42, 96, 76, 32), stored.Qd,
                  "ange Q med decimaler, ex [0.789799] [-0.929857] [0.853483] [-0.65330 [0.003483] ");
    Pd = MakeEdit(page, "Pd", QRect(42, 60, 76, 32), stored.Pd,
                  "ange P med decimaler, ex [1.646009] [2.447261] [1.415414] [2.797809] [2.998122]");
    Label2 = MakeTabLabel(page, "Label2", QRect(9, 22, 407, 34),
                          "P, Q,  adder för olika projektioner i juliadragon-mängden");
    // Qt's own order would follow creation, with Qd before Pd; this puts Pd first. A control added
    // to the tab must be listed here to get its place in the order.
    ChainFocus({Button3, Daddered, Pd, Qd});

    connect(Button3, &QPushButton::clicked, this, &TTabbedForm::Button3Click);
    connect(Image3, &PictureView::doubleClicked, this, &TTabbedForm::Image3DblClick);
}

// The window always opens on the Mandelbrot tab, whichever tab the stored layout marks as selected.
void TTabbedForm::FormCreate()
{
    TabControl1->setCurrentWidget(TabItem1);
}

void TTabbedForm::Button1Click()
{
    // The texts fill the struct by position and all are strings, so two swapped edits would
    // compile and draw the wrong view. They are read anew at each click; typing alone changes
    // nothing in DrawParams.
    ReadMandelbrotFields(MandelbrotFields{Utf8(X0), Utf8(X1), Utf8(Y0), Utf8(Y1), Utf8(adderEd)}, DrawParams);
    DrawMandelbrot();
}

void TTabbedForm::Button2Click()
{
    ReadJuliaFields(JuliaFields{Utf8(P), Utf8(Q), Utf8(N), Utf8(Jaddered)}, DrawParams);
    DrawJulia();
}

void TTabbedForm::Button3Click()
{
    ReadDragonFields(DragonFields{Utf8(Pd), Utf8(Qd), Utf8(Daddered)}, DrawParams);
    DrawDragon();
}

void TTabbedForm::Image1DblClick()
{
    // Only raises the flag. During a drawing this handler runs inside PumpEvents, with RunFrame
    // further up the stack, so it cannot end the drawing itself and must return to it first.
    StopRequested = true;
}

void TTabbedForm::Image2DblClick()
{
    StopRequested = true;
}

void TTabbedForm::Image3DblClick()
{
    StopRequested = true;
}

uint32_t TTabbedForm::ViewWidth(int view)
{
    // The number must be that of a View, as it is converted without a check.
    return ViewBitmap(View(view)).Width();
}

uint32_t TTabbedForm::ViewHeight(int view)
{
    return ViewBitmap(View(view)).Height();
}

uint32_t TTabbedForm::ViewColorCount(int)
{
    // All views share one colour count, so the argument is ignored.
    return kColorCount;
}

void TTabbedForm::DrawMandelbrot()
{
    RunDrawing(View::Mandelbrot);
}

void TTabbedForm::DrawJulia()
{
    RunDrawing(View::Julia);
}

void TTabbedForm::DrawDragon()
{
    RunDrawing(View::Dragon);
}

PixelTarget& TTabbedForm::ViewBitmap(View view)
{
    return Picture(view).Bitmap();
}

void TTabbedForm::SetDrawingSize(uint32_t width, uint32_t height, uint32_t colorCount)
{
    mxx = width;
    mxy = height;
    mxc = colorCount;
}

void TTabbedForm::PumpEvents()
{
    // Runs the handlers of all waiting events before it returns. Among them may be a double-click
    // that asks for a stop, a button that starts another drawing inside this one, or an attempt to
    // close the window.
    QCoreApplication::processEvents();
}

std::chrono::steady_clock::duration TTabbedForm::TimeBetweenPumps() const
{
    return kTimeBetweenPumps;
}

void TTabbedForm::closeEvent(QCloseEvent* event)
{
    // While a drawing runs, RunFrame still uses the form and its bitmaps, so the close is only
    // noted and RunDrawing carries it out later. It does not set StopRequested: the window stays
    // open until the drawing ends by itself or by a double-click.
    if (drawingDepth_ > 0) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    event->accept();
}

PictureView& TTabbedForm::Picture(View view)
{
    switch (view) {
    case View::Mandelbrot:
        return *Image1;
    case View::Julia:
        return *Image2;
    case View::Dragon:
        // Dragon leaves the switch for the return below, which gives every path a result. As there
        // is no default label, compilers can warn when a new View is not handled.
        break;
    }
    return *Image3;
}

void TTabbedForm::RunDrawing(View view)
{
    // Counts nested drawings, since a button pressed during a pump starts a second one inside the
    // first. The depth then goes 1, 2, 1, 0, and a close asked for meanwhile waits for the 0, when
    // no RunFrame is left on the stack.
    ++drawingDepth_;
    RunFrame(view, DrawParams, StopRequested, workers_, *this);
    --drawingDepth_;
    if (drawingDepth_ == 0 && closeRequested_) {
        // Cleared first, so that the request is used once. close() then calls closeEvent again,
        // which accepts now that the depth is 0.
        closeRequested_ = false;
        close();
    }
}
