#pragma once

#include <thrum/core/gui/PopupMenuHelper.h>
#include <thrum/graph/ProcessorTypes.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>

class BoardComponent;
class CableView;

/**
    One cable on the board: a bezier curve from the centre of an output port
    to the centre of an input port (or to the mouse while it is dragged),
    shaded from the start processor's colour to the end processor's, and
    thicker the louder the signal at the end processor's input.

    The component covers the whole cable view, so its coordinates are the
    board's; only points on the curve take clicks. A right click or long
    press on it offers processors to insert into it.

    Threads: the cable drawing thread regenerates the path (updatePath,
    repaintIfNeeded) while holding the cable view's cable lock; the message
    thread lays the cable out and paints it. The path and its curve
    coefficients are guarded by the cable's path lock; the end points, scale,
    level and thickness are atomics; the connection's end is written on the
    message thread under the cable lock only.
*/
class Cable : public juce::Component
{
public:
    Cable (BoardComponent& board, CableView& cableView, const ConnectionInfo& connection);
    ~Cable() override;

    /** Start and end from the editors (and the mouse while dragged), then a new path. */
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** True within the cable's thickness of one of the curve's points; never for a cable without points. */
    bool hitTest (int x, int y) override;

    /** Refreshes scale, colours and start point; regenerates the path when the start point moved. */
    void updateStartPoint (bool repaintIfMoved = true);

    /** Refreshes the end; with an end processor the path is regenerated only when the end point moved. */
    void updateEndPoint (bool repaintIfMoved = true);

    /** Rebuilds the path from the current end points; any thread (the drawing thread holds the cable lock). */
    void updatePath();

    /** One slice of the drawing thread, cable lock held: follows the end processor's input level. */
    void repaintIfNeeded();

    /** The thickness of a cable at this level: 5 at -60 dB, towards 9.5 at 0 dB. */
    static float getCableThickness (float levelDB) noexcept;

    /** The connection; endProc is null while the cable is dragged. Write it only under the cable lock. */
    ConnectionInfo connection;

    [[nodiscard]] juce::Point<float> getStartPoint() const noexcept { return unpack (startPoint.load()); }
    [[nodiscard]] juce::Point<float> getEndPoint() const noexcept { return unpack (endPoint.load()); }
    [[nodiscard]] float getThickness() const noexcept { return cableThickness.load(); }
    [[nodiscard]] float getLevelDB() const noexcept { return levelDB.load(); }
    [[nodiscard]] int getNumPoints() const;
    [[nodiscard]] juce::Path getPathCopy() const;
    [[nodiscard]] juce::Colour getStartColour() const noexcept { return startColour; }
    [[nodiscard]] juce::Colour getEndColour() const noexcept { return endColour; }

    /** The point of the curve at t in [0, 1]. */
    [[nodiscard]] juce::Point<float> getPointOnCubicCurve (float t) const;

    /** For tests and the board: sets the level as a slice would and recomputes the thickness. */
    void setLevelDB (float newLevelDB) noexcept;

    /** Levels are followed in [-60, 0): a level of 0 dB or above leaves the cable as it is. */
    static constexpr float minLevelDB = -60.0f;
    static constexpr float maxLevelDB = 0.0f;
    static constexpr float levelChangeThresholdDB = 2.0f;
    static constexpr float minCableThickness = 5.0f;
    static constexpr float plugDiameter = 12.0f;
    static constexpr float shadowWidth = 5.0f;

private:
    static std::uint64_t pack (juce::Point<float> p) noexcept;
    static juce::Point<float> unpack (std::uint64_t bits) noexcept;
    juce::Point<float> getEndPointForState (bool& hasEnd) const;

    struct CurveCoefficients
    {
        float x[4] {}; // constant, linear, quadratic, cubic
        float y[4] {};
    };

    BoardComponent& board;
    CableView& cableView;
    ferrox::PopupMenuHelper popupMenu;

    juce::Path cablePath;
    int numPoints = 0;
    CurveCoefficients coefficients;
    mutable juce::CriticalSection pathLock;

    std::atomic<float> cableThickness { minCableThickness };
    std::atomic<std::uint64_t> startPoint { 0 };
    std::atomic<std::uint64_t> endPoint { 0 };
    std::atomic<float> scaleFactor { 1.0f };
    juce::Colour startColour;
    juce::Colour endColour;
    const juce::Range<float> levelRange { minLevelDB, maxLevelDB };
    std::atomic<float> levelDB { minLevelDB };

    juce::Component::SafePointer<Cable> safeThis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Cable)
};
