#pragma once

#include <thrum/gui/Cable.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <optional>

class BaseProcessor;
class BoardComponent;
class CableViewConnectionHelper;
class CableViewPortLocationHelper;

/**
    The transparent layer behind the processor editors that draws, creates
    and removes the cables. The board gives it its full bounds, puts it
    behind the editors and makes it a mouse listener of itself and all its
    children: dragging from an output port makes a cable, releasing it on a
    free input port connects it, clicking a connected input port removes its
    cable. A 27 ms timer highlights the port under the mouse.

    The cables' paths are regenerated on the process-wide "Cable Drawing
    Background Thread" (every 18 ms, following the input levels); cables are
    added and removed only under getCableLock(), which that thread holds for
    its whole pass.

    What it needs from the board: getChain(), scaleFactor, the editor-being-
    dragged flag, findEditorForProcessor(), the processor / input / output
    editors, setConnectionStatus() and showNewProcMenu().
*/
class CableView : public juce::Component,
                  private juce::Timer
{
public:
    explicit CableView (BoardComponent& board);
    ~CableView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Refreshes every cable's geometry after the board's layout or an editor drag. */
    void updateCablePositions();

    /**
        The board's part of removing a processor: every cable that starts or
        ends at it is marked disconnected on the ports and deleted (under the
        cable lock), from the last cable to the first.
    */
    void removeCablesForProcessor (const BaseProcessor* processor);

    [[nodiscard]] juce::CriticalSection& getCableLock() noexcept { return cableMutex; }
    [[nodiscard]] juce::OwnedArray<Cable>& getCables() noexcept { return cables; }
    [[nodiscard]] CableViewConnectionHelper& getConnectionHelper() noexcept { return *connectionHelper; }
    [[nodiscard]] CableViewPortLocationHelper& getPortLocationHelper() noexcept { return *portLocationHelper; }
    [[nodiscard]] BoardComponent& getBoard() noexcept { return board; }

    [[nodiscard]] std::optional<juce::Point<int>> getMousePosition() const;
    [[nodiscard]] bool isPortHighlighted() const noexcept { return portHighlighted; }
    [[nodiscard]] juce::Point<int> getHighlightCentre() const noexcept { return highlightCentre; }

    /** One timer tick (the port highlight), callable from tests. */
    void updateHighlight() { timerCallback(); }

    /** True from a mouse-down on an output port until the next mouse-up; the dragged cable is the last one. */
    std::atomic<bool> isDraggingCable { false };

    /** The grab radius of ports and the highlight size, in board units. */
    static constexpr int portGrabRadius = 20;
    static constexpr int portHighlightSize = 50;
    static constexpr int timerIntervalMs = 27;
    static constexpr int timeSliceIntervalMs = 18;

    /** The highlight disc: 0xffd0592c darkened by 0.1, at opacity 0.65. */
    static juce::Colour getHighlightColour();

    /** The path regeneration on the shared drawing thread. */
    class PathGeneratorTask : public juce::TimeSliceClient
    {
    public:
        using TimeSliceThread = juce::TimeSliceThread;

        explicit PathGeneratorTask (CableView& cableView);
        ~PathGeneratorTask() override;

        int useTimeSlice() override;

        /** The process's drawing thread, created and started when none is alive. */
        static std::shared_ptr<TimeSliceThread> getSharedThread();

        /** True while some cable view holds the drawing thread. */
        static bool isSharedThreadAlive();

        [[nodiscard]] TimeSliceThread& getThread() const noexcept { return *sharedThread; }

    private:
        std::shared_ptr<TimeSliceThread> sharedThread;
        CableView& cableView;

        JUCE_DECLARE_NON_COPYABLE (PathGeneratorTask)
    };

private:
    friend class CableViewConnectionHelper;
    friend class CableViewPortLocationHelper;

    void timerCallback() override;
    void setHighlight (std::optional<juce::Point<int>> centre);
    void repaintHighlightArea (juce::Point<int> centre);

    BoardComponent& board;
    juce::OwnedArray<Cable> cables;
    const float scaleFactor = 1.0f;

    std::optional<juce::Point<int>> mousePosition;
    mutable juce::CriticalSection mousePositionLock;

    std::unique_ptr<CableViewConnectionHelper> connectionHelper;
    std::unique_ptr<CableViewPortLocationHelper> portLocationHelper;

    juce::Point<int> highlightCentre;
    juce::CriticalSection cableMutex;
    bool portHighlighted = false;

    // Last, so that it leaves the drawing thread before anything it reads goes.
    PathGeneratorTask pathTask { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (CableView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CableView)
};
