// A frame that logs what it receives, for the GUI kit's routing tests.
#pragma once

#include "platform/gui/ui/frame.h"

#include <functional>
#include <string>
#include <vector>

namespace kit::test {

using EventLog = std::vector<std::string>;

/// Logs "<name> <event>" for every event; wheels and keys are used only when told to.
class RecordingFrame : public Frame {
public:
    // The name goes to Frame and prefixes every log line. The bounds default to an empty Bounds
    // unless one is given.
    RecordingFrame(std::string name, EventLog& log, Bounds bounds = {})
        : Frame(std::move(name)), log_(log) {
        setBounds(bounds);
    }

    // Returned from mouseWheel, so leaving this false reports the wheel as unused.
    bool usesWheel = false;
    // Returned from keyPress and keyRelease; leaving it false reports every key as unused even
    // though each one is still logged.
    bool usesKeys = false;
    int draws = 0;
    MouseEvent lastMouse;
    KeyEvent lastKey;
    std::function<void()> onDown; // runs inside mouseDown, after logging

    // Counts each paint and covers the frame in opaque white; the text-editor tests rely on that
    // white around their field.
    void draw(Canvas& canvas) override {
        ++draws;
        canvas.setColor(0xffffffffu);
        canvas.fill();
    }
    void focusChanged(bool hasFocus, bool wasClicked) override {
        // Logs "focus" or "blur", adding " click" when a click caused the change, as in "field
        // focus click".
        record(std::string(hasFocus ? "focus" : "blur") + (wasClicked ? " click" : ""));
    }
    void mouseEnter(const MouseEvent& e) override { record("enter", e); }
    void mouseExit(const MouseEvent& e) override { record("exit", e); }
    void mouseDown(const MouseEvent& e) override {
        record("down", e);
        if (onDown) onDown();
    }
    void mouseUp(const MouseEvent& e) override { record("up", e); }
    void mouseMove(const MouseEvent& e) override { record("move", e); }
    void mouseDrag(const MouseEvent& e) override { record("drag", e); }
    bool mouseWheel(const MouseEvent& e) override {
        record("wheel", e);
        return usesWheel;
    }
    bool keyPress(const KeyEvent& e) override {
        lastKey = e;
        record("key");
        return usesKeys;
    }
    bool keyRelease(const KeyEvent& e) override {
        lastKey = e;
        record("keyup");
        return usesKeys;
    }
    void textInput(const std::string& text) override { record("text " + text); }
    void resized() override { record("resized"); }
    void dpiChanged() override { record("dpi"); }
    // The current visibility is read when the notice arrives, so the log shows the new state.
    void visibilityChanged() override { record(isVisible() ? "shown" : "hidden"); }

private:
    // Entries look like "host key", which the text-editor tests compare against.
    void record(const std::string& what) { log_.push_back(name() + " " + what); }
    void record(const std::string& what, const MouseEvent& e) {
        lastMouse = e;
        record(what);
    }

    // A reference only, so the log must outlive the frame; fixtures declare the log before the
    // frames for this reason.
    EventLog& log_;
};

} // namespace kit::test
