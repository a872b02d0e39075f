// The program's only window: a header bar and a tab control with one tab per fractal view. It turns
// clicks into calls of the drawing core and lends the core its pictures' bitmaps, its event pump, its
// drawing parameters and stop flag, and its workers.
#pragma once

#include "fractal/engine/drawing_workers.h"
#include "fractal/fields/draw_params.h"
#include "fractal/frame/drawing_host.h"

#include <QWidget>

#include <cstdint>

class PictureView;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class TabControl;

// The drawing parameters that the click handlers read the fields into and the views' presets
// overwrite; process-wide, never reset.
extern DrawParameters DrawParams;
// Set by a double-click on any picture; a drawing clears it at its start and ends when it is set.
extern bool StopRequested;

class TTabbedForm : public QWidget, public DrawingHost {
    Q_OBJECT

public:
    explicit TTabbedForm(QWidget* parent = nullptr);

    QToolBar* HeaderToolBar;
    QLabel* ToolBarLabel;
    TabControl* TabControl1;
    QWidget* TabItem1;
    QWidget* TabItem2;
    QWidget* TabItem3;
    QObject* GestureManager1;

    QPushButton* Button1;
    PictureView* Image1;
    QLineEdit* X0;
    QLineEdit* X1;
    QLineEdit* Y0;
    QLineEdit* Y1;
    QLineEdit* adderEd;
    QLabel* infolabel;

    QLabel* Label1;
    QLineEdit* P;
    QLineEdit* Q;
    QLineEdit* N;
    QLineEdit* Jaddered;
    QPushButton* Button2;
    PictureView* Image2;

    QLabel* Label2;
    QLineEdit* Pd;
    QLineEdit* Qd;
    QLineEdit* Daddered;
    QPushButton* Button3;
    PictureView* Image3;

    // Event handlers.
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Image1DblClick();
    void Image2DblClick();
    void Image3DblClick();

    // View queries by view index: 0 Image1, 1 Image2, 2 Image3.
    uint32_t ViewWidth(int view);
    uint32_t ViewHeight(int view);
    uint32_t ViewColorCount(int view);

    void DrawMandelbrot();
    void DrawJulia();
    void DrawDragon();

    // What the drawing core needs of the window.
    PixelTarget& ViewBitmap(View view) override;
    void SetDrawingSize(uint32_t width, uint32_t height, uint32_t colorCount) override;
    void PumpEvents() override;
    std::chrono::steady_clock::duration TimeBetweenPumps() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMandelbrotTab();
    void BuildJuliaTab();
    void BuildDragonTab();
    PictureView& Picture(View view);
    // Runs a drawing; a close request made while it (or one it is nested in) runs is carried out
    // when the outermost drawing has ended.
    void RunDrawing(View view);

    uint32_t mxy = 0;
    uint32_t mxx = 0;
    uint32_t mxc = 0;

    int drawingDepth_ = 0;
    bool closeRequested_ = false;
    // Every drawing of the window, nested ones included, is computed by these.
    DrawingWorkers workers_;
};
