#pragma once

#include <functional>
#include <mutex>

// Encoders shared by joins that run at once (the books of a shelf): a join
// that re-encodes takes a slot for its encoder and gives it back when the
// encoder ends, so that no more encoders run than there are slots.
class EncoderSlots
{
public:
    explicit EncoderSlots(int count) : m_free(count) {}
    EncoderSlots(const EncoderSlots &) = delete;
    EncoderSlots &operator=(const EncoderSlots &) = delete;

    bool tryTake()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free == 0)
            return false;
        --m_free;
        return true;
    }
    void give()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++m_free;
    }

private:
    std::mutex m_mutex;
    int m_free;
};

// A slot held for as long as it lives: taken by the constructor, which
// waits (serving events) until one is free or stop() says to give up.
class EncoderSlot
{
public:
    EncoderSlot(EncoderSlots *slots, const std::function<bool()> &stop);
    ~EncoderSlot();
    EncoderSlot(const EncoderSlot &) = delete;
    EncoderSlot &operator=(const EncoderSlot &) = delete;

    // False when the wait was given up.
    bool held() const { return m_held; }

private:
    EncoderSlots *m_slots;
    bool m_held = false;
};
