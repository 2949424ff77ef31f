#pragma once

#include <QGuiApplication>
#include <gtest/gtest.h>

// Fonts and painting need the application object; the offscreen platform needs no display.
#define TAVLESRV_GUI_TEST_MAIN                                  \
    int main(int argc, char** argv) {                           \
        qputenv("QT_QPA_PLATFORM", "offscreen");                \
        QGuiApplication app(argc, argv);                        \
        ::testing::InitGoogleTest(&argc, argv);                 \
        return RUN_ALL_TESTS();                                 \
    }
