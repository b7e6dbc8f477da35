/*
 * Keeps check boxes in a doubly linked chain where each box also points to the chain's first box.
 * The constructor inserts a box after a given one, and the destructor unlinks it.
 * FreeCheckBoxChain deletes the boxes from the first onward.
 */
#include "workstation/core/forms/widgets/tmycheckbox.h"

namespace workstation {

TmyCheckBox::TmyCheckBox(QWidget* parent, TmyCheckBox* previous)
    : QCheckBox(parent)
    , m_first(previous ? previous->m_first : this)
    , m_previous(previous)
{
    if (previous) {
        m_next = previous->m_next;
        if (m_next)
            m_next->m_previous = this;
        previous->m_next = this;
    }
}

TmyCheckBox::~TmyCheckBox()
{
    // A box deleted on its own (by its parent) leaves the chain whole.
    if (m_previous)
        m_previous->m_next = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    // When the first box goes, the box after it becomes the first for all the rest.
    if (m_first == this) {
        for (TmyCheckBox* box = m_next; box; box = box->m_next)
            box->m_first = m_next;
    }
}

void FreeCheckBoxChain(TmyCheckBox*& first)
{
    while (first) {
        TmyCheckBox* next = first->Next();
        delete first;
        first = next;
    }
}

} // namespace workstation
