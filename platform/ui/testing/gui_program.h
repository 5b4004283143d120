#pragma once

// Include in exactly one source file of each test program that runs Qt: it
// sets the sanitizers' options for such a program and makes the program's Qt
// application before the first test, on the main thread, which becomes the
// GUI thread. Without a platform chosen ($QT_QPA_PLATFORM), the tests draw
// off screen. Qt's warnings of a paint begun inside a paint still running
// fail the test they come in (or the program, after its tests).
#include "platform/ui/application.h"
#include "platform/ui/gui_sanitizer_defaults.h"

#include <QGuiApplication>
#include <QString>
#include <QStyleHints>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace ui_testing::detail {

inline QtMessageHandler g_previousQtHandler = nullptr;

inline void FailOnNestedPaint(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_previousQtHandler != nullptr)
        g_previousQtHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
    for (const char* nested : {"QWidget::repaint:", "QWidget::paintEngine:", "QPainter::begin:"})
        if (text.startsWith(QLatin1StringView(nested)))
            ADD_FAILURE() << "Qt painted inside a paint: " << text.toStdString();
}

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        platform::ui::EnsureApplication();
        g_previousQtHandler = qInstallMessageHandler(FailOnNestedPaint);
        // A steady caret: a picture taken must not depend on the blink's phase.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    }
};

inline const auto* const g_guiEnvironment = testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace ui_testing::detail
