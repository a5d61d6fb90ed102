#include "widgets/reduced_motion.h"

#include <QApplication>

bool reducedMotion()
{
    // The platform's general UI-effects switch is off when the user disabled animations.
    return !QApplication::isEffectEnabled(Qt::UI_General);
}
