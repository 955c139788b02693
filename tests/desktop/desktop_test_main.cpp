// Test entry point of the desktop services: GoogleTest on a widgets
// application, so windows, menus and the status-bar item can be made.
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
