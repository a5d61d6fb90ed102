/*
 * Holds only the constructor, which passes parent on to QWidget.
 */
#include "widgets/page.h"

Page::Page(QWidget *parent) : QWidget(parent) {}
