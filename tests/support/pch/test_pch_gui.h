#pragma once

// The shared precompiled header of the tests with windows: the common one and the widgets they
// use most (see test_pch_core.h for what may be listed).

#include "test_pch_core.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
