#pragma once

#include "DistrhoUtils.hpp"

START_NAMESPACE_DISTRHO

/**
    A fixed-capacity pool of pointers, so that the editor can hand out and
    take back objects made once, at construction, without allocating while the
    user edits.

    Pushing onto a full pool or popping an empty one is a broken expectation:
    it is reported and changes nothing (a pop then returns null).
*/
template <class T>
class Stack
{
public:
    explicit Stack (int capacity)
        : array (new T*[capacity]),
          size (capacity)
    {
    }

    ~Stack() { delete[] array; }

    void push (T* object) noexcept
    {
        if (count >= size)
        {
            d_safe_assert ("count < size", "./Structures/Stack", 47);
            return;
        }

        array[count++] = object;
    }

    T* pop() noexcept
    {
        if (count <= 0)
        {
            d_safe_assert ("count > 0", "./Structures/Stack", 55);
            return nullptr;
        }

        return array[--count];
    }

    int getCount() const noexcept { return count; }
    int getSize() const noexcept { return size; }

private:
    T** const array;
    const int size;
    int count = 0;

    DISTRHO_DECLARE_NON_COPYABLE (Stack)
};

END_NAMESPACE_DISTRHO
