#pragma once

#include "common/settings.h"
#include "mixer/app/dialogs.h"
#include "mixer/app/joystick_poller.h"
#include "mixer/app/window_timers.h"
#include "mixer/browser/track_entry.h"
#include "mixer/deck/deck_host.h"
#include "mixer/deck/deck_message_flags.h"
#include "mixer/screen/display.h"
#include "mixer/screen/pixel_rect.h"
#include "mixer/screen/skin_image.h"
#include "mixer/surface/mixer_commands.h"
#include "mixer/surface/midi_controller_hub.h"
#include "mixer/surface/playlist_feed.h"

#include <QCursor>
#include <QFont>
#include <QPen>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QEvent;
class QPainter;
class QRect;
class QSocketNotifier;

namespace mixotron {

class AudioEngine;
class Browser;
class Deck;
class Dialogs;
class MainWindow;
class TrackInfoCache;

// The mixer's application object: builds everything at start-up in a fixed order,
// takes it apart at shutdown, receives every event of the main window and owns
// the skin, fonts, cursors and the entries loaded on the decks.
//
// Threads: everything here runs on the user-interface thread, except the DeckHost
// operations (engine thread) and fillScopeSeries (display thread); the fields they
// touch are atomic.
//
// The handlers of the pointer, the keyboard, the mixing table, the automatic mix
// and the browser are virtual, so that the shell's tests can stand in for them
// (mixer/surface and mixer/browser hold their code). Every DJ action an input asks
// for runs through the command layer (commands()); the handlers keep only their
// own gesture state (which drag the pointer is in, where the stick stands).
class MixerApp : public DeckHost, public ScopeSource {
 public:
  // `fatalMessage` outlives the object: the entry shows it after the object is gone.
  MixerApp(std::string& fatalMessage, Dialogs& dialogs);
  ~MixerApp() override;
  MixerApp(const MixerApp&) = delete;
  MixerApp& operator=(const MixerApp&) = delete;

  // ---- shell ----
  // Start-up; 0, or -1 when a step stored the fatal message (the window is then
  // not to be shown).
  int onCreate(MainWindow* window);
  // Shutdown; skips what does not exist, so it is safe after a failed start-up.
  void onDestroy();
  // The main window's event dispatch; false hands the event to the default
  // handling.
  bool onMessage(QEvent* event);
  // The window is gone (after a confirmed close): shutdown, then end the loop.
  void onWindowDestroyed();
  // The program is told to end (a termination signal): the event loop shuts down
  // as after a confirmed close, once it is back in charge. Called where the signal
  // is seen, which may be inside a dialog's own loop; the dialogs close first.
  void requestTermination();
  // Runs the event loop until quitRequested, offering every key press of the main
  // window to onKeyDown first.
  void runMessageLoop();
  void onActivateApp(bool active);
  // True to close, false to keep the program (the quit confirmation).
  bool confirmClose();
  void onTimer(int timerId);
  // WM_ERASEBKGND: behind the browser, the beat display's place on the button face.
  bool onEraseBackground(QPainter& painter);
  // WM_PAINT: the window's picture in `update`, from its three sources.
  void onPaint(QPainter& painter, const QRect& update);

  // ---- deck panel ----
  void selectDeck(int deck);
  void refreshDecks();
  void drawTimes(int deck);
  void drawTitle(int deck);
  void drawPlatter(int deck);
  void drawPitch(int deck, int pitch);
  void refreshPitch(int deck);
  void drawVolumePad();
  // Repaints a rectangle of the deck panel (panel coordinates) on screen.
  void invalidatePanel(const PixelRect& rect);

  // ---- the command layer ----
  // The one entry point of every DJ action, whatever input asks for it (pointer,
  // keyboard, mixing table, controllers), and the application as it sees it.
  MixerCommands& commands() { return *commands_; }
  MixerCommandHost& commandHost();
  // Opens the controllers' learn window (F7); nothing while it is empty.
  std::function<void()> openControllerLearn;

  // ---- views and deck operations ----
  void switchView(int newView);
  // Loads a copy of `entry` onto the deck: the deck becomes the active one, its
  // history timer starts again, and view 1 gives way to the beat display.
  // `source` says whether the playlist's feed asked for it (see PlaylistFeed).
  void loadTrack(int deckIndex, const TrackEntry& entry,
                 PlaylistFeed::Source source = PlaylistFeed::Source::Dj);
  // The deck's pitch, clamped to 3686..4506 (4096 = normal speed).
  void setDeckPitch(int deckIndex, int pitch);
  // The deck's tempo made the other deck's; false when either is unknown.
  bool matchTempo(int deckIndex);
  // The deck's beats put on the other deck's; the fine form corrects small
  // offsets only.
  void alignBeats(int deckIndex);
  void fineAlignBeats(int deckIndex);
  // One beat forward, on the other deck's beat.
  void jumpBeat(int deckIndex);
  // Stops a running automatic mix where it stands; the levels stay.
  void stopMix();
  // A deck's track ended: a mix taking that deck out ends at once, the incoming
  // deck at full level.
  void trackEnded(int deckIndex);
  // Shows a button of the deck panel or a window button pressed (releasing the
  // one pressed before), and back.
  void pressButton(int index);
  void releaseButton();
  // A file dialog owned by the window (the browser's playlist buttons).
  QString fileDialog(const FileDialogRequest& request);

  // ---- the pointer, keyboard, mixing table, automatic mix and browser ----
  virtual void onMouseDown(bool left, int x, int y);
  virtual void onMouseMove(int x, int y);
  virtual void onMouseUp(int x, int y);
  // The end of a drag from the browser: the dragged entries go onto a deck or into
  // the playlist, by where the pointer came up.
  void dropBrowserDrag(int x, int y);
  virtual bool onKeyDown(int virtualKey);
  virtual void onJoystickMove(int buttons, int x, int y);
  virtual void onJoystickButton(int buttons);
  virtual void startMix(int deck);
  virtual void mixStep();
  virtual void mixNow();
  virtual void createBrowserControls();
  virtual void destroyBrowserControls();
  virtual void browserSetView(int newView);
  virtual void loadNextFromPlaylist(int deck);
  virtual void addToHistory(int deck);
  virtual void captureJoystick();
  virtual void releaseJoystick();

  // ---- DeckHost (engine thread) ----
  void postDeckMessage(int message, int deckIndex) override;
  void setDeckNotice(int deckIndex, int notice) override;
  void setPitchChanged() override;
  bool autoMix() const override;
  bool autoBpm() const override;
  bool optimizedBeatDetection() const override;
  bool levelAppliedWhileWriting() const override;

  // ---- ScopeSource (display thread) ----
  void fillScopeSeries(int others[kScopeColumns], int active[kScopeColumns]) const override;

  // Deck 0 or 1 of the audio engine; null before it exists or after it is gone.
  Deck* deck(int index) const;
  bool deckPlaying(int index) const;
  // No track on the deck and none on its way: a load asked for a moment ago
  // already counts, so that two loads in a row never pick the same deck.
  bool deckEmpty(int index) const;

  // ---- process-wide state ----
  // The program instance and the window's device context have no counterpart: Qt
  // has one application object, and draws on a window only in its paint event, so
  // what was drawn on the window directly is asked for as a repaint instead.
  std::string& fatalMessage;
  MainWindow* mainWindow = nullptr;
  Settings settings;
  std::unique_ptr<Display> display;
  std::unique_ptr<TrackInfoCache> trackInfoCache;
  std::unique_ptr<AudioEngine> audioEngine;
  bool quitRequested = false;
  // Set by requestTermination; the event loop shuts down on it.
  bool terminationRequested = false;
  bool rebarAvailable = false;

  // ---- fields ----
  std::unique_ptr<Browser> browser;
  std::array<TrackEntryPtr, 2> deckEntries;
  std::atomic<bool> pitchChanged{false};
  std::array<std::atomic<int>, 2> deckNotice{NOTICE_EMPTY, NOTICE_EMPTY};
  std::optional<QFont> fontSmall;
  std::optional<QFont> fontMedium;
  std::optional<QFont> fontLarge;
  std::optional<QFont> frameOldFont;
  std::optional<QCursor> cursorBeforeDrag;
  std::optional<QCursor> cursorDropOne;
  std::optional<QCursor> cursorNoDropOne;
  std::optional<QCursor> cursorDropMany;
  std::optional<QCursor> cursorNoDropMany;
  std::optional<QCursor> cursorScratch;
  int mixTimerActive = 0;
  int view = 1;
  bool appActive = false;
  std::array<PixelPoint, 2> pitchMarkPos{};
  std::array<PixelPoint, 2> platterHand{PixelPoint{73, 73}, PixelPoint{73, 73}};
  int scratchDeck = -1;
  bool padDragging = false;
  int pitchDragDeck = -1;
  int scratchLastX = 0;
  int cueLevel = 256;
  std::array<int, 2> deckLevel{256, 256};
  bool searchTyping = false;
  int mixTick = 0;
  int mixDeck = 0;
  int pressedButton = -1;
  std::unique_ptr<SkinImage> frame;
  std::unique_ptr<SkinImage> topImage;
  std::unique_ptr<SkinImage> topPressedImage;
  std::array<std::unique_ptr<SkinImage>, 2> panelImage;
  std::array<std::unique_ptr<SkinImage>, 2> pressedImage;
  std::unique_ptr<SkinImage> pitchMarker;
  std::unique_ptr<SkinImage> pitchMarkerMask;
  std::unique_ptr<SkinImage> padMarker;
  std::unique_ptr<SkinImage> padMarkerMask;
  std::optional<QPen> frameOldPen;
  std::array<int, 2> historyTimer{0, 0};
  PixelPoint joyMin{0, 0};
  std::array<int, 2> joyLevel{128, 128};
  PixelPoint joyRange{1, 1};
  bool joystickCaptured = false;
  // Polls joystick 1 for the window while it is captured.
  std::unique_ptr<JoystickPoller> joystickPoller;
  // The MIDI controllers, opened at start-up and whenever one is plugged in.
  std::unique_ptr<MidiControllerHub> midiControllers;
  // Opens the mixing table's joystick at start-up; tests put a stand-in here.
  std::function<std::unique_ptr<platform::JoystickDevice>()> openJoystick =
      platform::openFirstJoystick;
  std::atomic<int> activeDeck{0};

  WindowTimers timers;

 protected:
  Dialogs& dialogs() { return dialogs_; }

 private:
  bool failed() const { return !fatalMessage.empty(); }
  // The pointer, the drop and the keyboard.
  void pressPanelButton(int index);
  void showDropCursor(int x, int y);
  bool dropOnDeck(int deckIndex, const TrackEntry& entry, long& at);
  void spreadPlaylistFile(std::vector<TrackEntryPtr> tracks, int deckIndex, long& at);
  bool mayReplace(int deckIndex);
  // The automatic mix's feed: MSG_TRACK_END pulls the next entry only when this says so.
  bool mayRefillAfterEnd(int deckIndex) const;
  bool onSearchKey(int virtualKey);
  bool createDisplay();
  bool showStartupPicture();
  bool loadSkin();
  void loadCursors();
  void createFonts();
  void prepareFrame();
  void releaseSkin();
  void restoreFrame();
  void killTimers();
  void dispatchMouse(QEvent* event);
  void dispatchPosted(QEvent* event);
  void paintWindow(const QRect& update);
  bool skinLoaded() const;

  // What the command layer asks of the application (mixer_app_command_host.h).
  class CommandHost;
  bool loadSelectedEntry(int deckIndex);
  void moveBrowserSelection(int lines);
  void toggleRecording();

  Dialogs& dialogs_;
  PlaylistFeed playlistFeed_;
  // The engine thread's messages: flags it raises without allocating, and what
  // wakes this thread to hand them to dispatchPosted.
  void deliverDeckMessages();
  DeckMessageFlags deckMessages_;
  std::unique_ptr<QSocketNotifier> deckMessageNotifier_;
  std::unique_ptr<CommandHost> commandHost_;
  std::unique_ptr<MixerCommands> commands_;
};

}  // namespace mixotron
