// Shared helpers of the window tests: a shown window, the core's reference pictures, and events
// delivered from within a drawing's event pump.
#pragma once

#include "fractal/fields/field_texts.h"
#include "fractal/fields/views.h"
#include "ui/fraktalform.h"
#include "ui/picture_view.h"
#include "ui/tab_control.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A window as the program opens it, shown and laid out.
std::unique_ptr<TTabbedForm> ShowWindow();

// The picture's bitmap, row by row.
std::vector<uint32_t> BitmapPixels(PictureView& picture);

// Paints the whole picture in one flat colour and returns its pixels, so that a test sees which
// columns a drawing wrote (the stored pictures are what the stored texts draw).
std::vector<uint32_t> BlankPicture(PictureView& picture);

// What the core's reference rule gives for the view after reading the given field texts.
std::vector<uint32_t> ReferencePicture(const MandelbrotFields& fields, uint32_t width, uint32_t height);
std::vector<uint32_t> ReferencePicture(const JuliaFields& fields, uint32_t width, uint32_t height);
std::vector<uint32_t> ReferencePicture(const DragonFields& fields, uint32_t width, uint32_t height);

// Whether columns [firstColumn, endColumn) of two pictures of the given width are the same.
testing::AssertionResult SameColumns(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected,
                                     uint32_t width, uint32_t firstColumn, uint32_t endColumn);

// Whether columns [firstColumn, endColumn) of the picture are those that its view draws with the
// stored texts, by the reference rule; every column unless told otherwise.
testing::AssertionResult ShowsStoredTextsDrawing(PictureView& picture, View view, uint32_t firstColumn = 0,
                                                 uint32_t endColumn = UINT32_MAX);

// Runs `action` from within the event pump that follows the picture's `change`-th bitmap change
// (the first change comes after the first 40 columns of a drawing).
void DuringPumpAfterChange(PictureView& picture, int change, std::function<void()> action);

// A double-click at the centre of `control` as the window system delivers it to the window, so
// that it reaches whatever takes mouse input there.
void DoubleClickOver(TTabbedForm& window, QWidget& control, Qt::MouseButton button = Qt::LeftButton);

// Two taps of one finger at the centre of `control`, as a touch screen delivers them to the window.
void DoubleTapOver(TTabbedForm& window, QWidget& control);
