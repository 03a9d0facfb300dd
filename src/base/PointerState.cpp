/*
 * Stores the pointer value and emits changed only when it differs.
 */
#include "base/PointerState.h"

void PointerState::setValue(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit changed(value);
}
