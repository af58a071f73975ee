/*
 * Runs widgets inside a headless engine and checks them from the outside: which node takes the
 * pointer, which listeners run, where layouts put their rows and what reaches the canvas. A test
 * builds nodes under the root and steps a frame so that they get their places before it sends
 * input or reads geometry. Input mostly travels through SDL's event queue and is handled in the
 * next StepFrame, though some tests call Input or the field directly. Button listeners record
 * names in clicks_, which is how a test sees what was clicked.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/launch_options.h"
#include "engine/core/loop.h"
#include "engine/core/node.h"
#include "engine/gfx/automation_ui.h"
#include "engine/gfx/gfx_layer.h"
#include "engine/gfx/input.h"
#include "engine/gfx/sprite_cache.h"
#include "engine/gfx/widgets.h"

namespace engine {
namespace {

// Takes a rectangle with y running down from the parent's top-left corner and turns it into the
// node's own terms, where y runs up and the position is that of the pivot. Both anchors sit on one
// point, so sizeDelta is the whole size. For x 400, y 0 and a size of 200 by 200 the centre comes
// out at (500, -100).
Node& Place(Node& n, float x, float y, float w, float h) {
    n.anchorMin = {0, 1};
    n.anchorMax = {0, 1};
    n.pivot = {0.5f, 0.5f};
    n.sizeDelta = {w, h};
    n.anchoredPosition = {x + w / 2, -(y + h / 2)};
    return n;
}

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The assets directory is set before the layer is installed, so that sprites are looked up
        // in the test assets from the start.
        SpriteCache::SetAssetsDir(NARVO_TEST_ASSETS_DIR);
        engine_ = std::make_unique<Engine>();
        LaunchOptions o;
        o.headless = true;
        o.fixedStep = true;
        layer_ = InstallGfx(*engine_, o);
        ASSERT_NE(layer_, nullptr);
        // SDL's queue is shared by the whole process; events left from start-up or an earlier test
        // would otherwise be routed in this test's first frame.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // The layer was installed on the engine, so it goes first, while the engine still exists.
        layer_.reset();
        engine_.reset();
    }
    Node& Root() { return engine_->Root(); }
    // The Image makes the node a pointer target even without a button, which is how a plain box
    // can block what lies under it.
    Node& Box(Node& parent, const std::string& name, float x, float y, float w, float h) {
        Node& n = Place(parent.AddChild(name), x, y, w, h);
        n.AddComponent<Image>();
        return n;
    }
    Button* AddButton(Node& parent, const std::string& name, float x, float y, float w, float h) {
        Node& n = Box(parent, name, x, y, w, h);
        auto* b = n.AddComponent<Button>();
        // The name is captured by value because the listener runs long after this call's parameter
        // has gone.
        b->AddListener([this, name] { clicks_.push_back(name); });
        return b;
    }
    // A real click through SDL's queue, routed in the next frame.
    void Click(float x, float y) {
        // SDL_PushEvent copies the event into the queue, so the same struct can be changed and
        // sent again. The release keeps the coordinates of the press, and one frame handles both.
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = int(x);
        e.button.y = int(y);
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        engine_->StepFrame();
    }
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<GfxLayer> layer_;
    std::vector<std::string> clicks_;
};

TEST_F(WidgetTest, ClicksGoToTheTopmostInteractableElement) {
    Node& root = Root();
    AddButton(root, "Back", 0, 0, 300, 300);
    AddButton(root, "Front", 200, 200, 300, 300);              // later sibling over Back
    AddButton(*root.Find("Back"), "Child", 20, 20, 100, 100);  // child over its parent
    AddButton(root, "Covered", 0, 600, 300, 200);
    Box(root, "Blocker", 0, 550, 720, 300);  // a full-width blocker over it
    AddButton(root, "Hidden", 0, 900, 300, 100)->node()->SetActive(false);
    AddButton(root, "Disabled", 400, 900, 300, 100)->interactable = false;
    AddButton(root, "Under", 0, 1000, 720, 200);
    AddButton(root, "OverDisabled", 0, 1000, 300, 100)->node()->SetActive(false);
    engine_->StepFrame();

    struct Case {
        float x, y;
        std::string hit;    // what takes the pointer
        std::string click;  // the listener that runs ("" none)
    };
    // Overlaps decide most of these points. (250, 250) lies in both Back and Front, and the later
    // sibling wins. (100, 650) lies in Covered, but Blocker spans y 550 to 850 and was added after
    // it. Inactive nodes let the pointer through, so (100, 1050) reaches Under, while a disabled
    // button still takes the hit and runs no listener.
    const std::vector<Case> cases = {
        {50, 50, "Child", "Child"},   {150, 150, "Back", "Back"},    {250, 250, "Front", "Front"},
        {450, 450, "Front", "Front"}, {100, 650, "Blocker", ""},     {100, 950, "", ""},
        {500, 950, "Disabled", ""},   {100, 1050, "Under", "Under"}, {600, 40, "", ""},
    };
    for (auto& c : cases) {
        clicks_.clear();
        Node* target = Input::RaycastTarget({c.x, c.y});
        Node* handler = Input::HandlerNode(target);
        // Blocker has no click handler, so the raycast target itself stands in for it; at an empty
        // point both are null and the name compares as empty.
        Node* hit = handler ? handler : target;
        EXPECT_EQ(hit ? hit->Name() : "", c.hit) << c.x << "," << c.y;
        Click(c.x, c.y);
        EXPECT_EQ(clicks_,
                  c.click.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.click})
            << c.x << "," << c.y;
    }
}

TEST_F(WidgetTest, PressOnOneAndReleaseOnAnotherIsNoClick) {
    AddButton(Root(), "A", 0, 0, 200, 200);
    AddButton(Root(), "B", 400, 0, 200, 200);
    engine_->StepFrame();
    // Calling Input directly puts the press and the release at different points, which Click
    // cannot do.
    Input::PointerDown({100, 100});
    Input::PointerUp({500, 100});
    EXPECT_TRUE(clicks_.empty());
}

TEST_F(WidgetTest, ScrollViewClipsItsContentForHitsAndDrawing) {
    Node& list = Box(Root(), "List", 100, 100, 400, 300);
    auto* scroll = list.AddComponent<ScrollRect>();
    Node& content = list.AddChild("Content");
    // The anchors stretch the content across the list's width and the pivot holds its top edge, so
    // the layout can grow its height from 0 to 800 downwards.
    content.anchorMin = {0, 1};
    content.anchorMax = {1, 1};
    content.pivot = {0.5f, 1};
    content.sizeDelta = {0, 0};
    auto* layout = content.AddComponent<VerticalLayout>();
    layout->spacing = 0;
    for (int i = 0; i < 8; ++i) {
        Node& row = content.AddChild("Row#" + std::to_string(i));
        row.sizeDelta = {0, 100};
        auto* img = row.AddComponent<Image>();
        img->color = Color::Rgb(0xff0000);
        auto* b = row.AddComponent<Button>();
        b->AddListener([this, i] { clicks_.push_back("Row#" + std::to_string(i)); });
    }
    scroll->content = &content;
    engine_->StepFrame();
    engine_->StepFrame();

    // Row#3 lies at y 400..500, below the viewport: it is neither hit nor drawn.
    EXPECT_NEAR(content.Find("Row#3")->WorldRect().y, 400, 0.5);
    // This point is inside Row#3 but past the viewport, which spans y 100 to 400. The click's own
    // frame also draws the canvas read below.
    Click(300, 450);
    EXPECT_TRUE(clicks_.empty());
    SDL_Surface* s = layer_->GetRenderer()->ReadCanvas();
    auto red = [&](int x, int y) {
        auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
        return p[0] > 200 && p[1] < 50;
    };
    EXPECT_TRUE(red(300, 350));
    EXPECT_FALSE(red(300, 450));
    // The lambda reads through s, so the surface is freed only after its last call.
    SDL_FreeSurface(s);

    // Positions: 800 of content in 300 of viewport leave 500 to scroll.
    struct Case {
        float normalized, offset;
    };
    // Position 1 is the top and 0 the bottom, so the offset is (1 - position) * 500: 0.5 gives
    // 250. Values outside 0 to 1 are clamped, and reading the position back gives the clamped
    // value.
    for (auto c : {Case{1, 0}, Case{0, 500}, Case{0.5f, 250}, Case{-1, 500}, Case{2, 0}}) {
        scroll->SetVerticalNormalizedPosition(c.normalized);
        EXPECT_NEAR(scroll->Offset(), c.offset, 0.01) << c.normalized;
        EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1 - c.offset / 500, 1e-4);
    }
    scroll->SetVerticalNormalizedPosition(0);
    // The rows move only with the next frame. Row#7 starts 700 down the content, so it lands at
    // 100 + 700 - 500 = 300.
    engine_->StepFrame();
    Click(300, 350);  // scrolled to the bottom: Row#7 lies at 300..400 now
    EXPECT_EQ(clicks_, std::vector<std::string>{"Row#7"});

    // The wheel scrolls up by the sensitivity.
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    wheel.wheel.preciseY = 1;
    // The pointer position has to lie over the list, as it picks the widget that gets the wheel.
    wheel.wheel.mouseX = 300;
    wheel.wheel.mouseY = 200;
    SDL_PushEvent(&wheel);
    engine_->StepFrame();
    EXPECT_NEAR(scroll->Offset(), 500 - scroll->scrollSensitivity, 0.01);
}

TEST_F(WidgetTest, VerticalLayoutStacksActiveRows) {
    // The list's pivot is its top edge, so a growing list keeps its top where it is.
    Node& list = Place(Root().AddChild("List"), 100, 100, 400, 10);
    list.pivot = {0.5f, 1};
    list.anchoredPosition = {300, -100};
    auto* layout = list.AddComponent<VerticalLayout>();
    // The order is left, right, top, bottom, as the expected rectangles show: x is 100 + 10, the
    // width 400 - 10 - 20 = 370, and the first row starts at 100 + 5.
    layout->padding = Padding{10, 20, 5, 7};
    layout->spacing = 4;
    const float heights[] = {50, 30, 40, 60};
    for (int i = 0; i < 4; ++i) {
        Node& row = list.AddChild("Row#" + std::to_string(i));
        // Only the height is given; the layout supplies the width.
        row.sizeDelta = {0, heights[i]};
    }
    list.Find("Row#2")->SetActive(false);
    engine_->StepFrame();
    struct Case {
        const char* row;
        Rect rect;
    };
    // The inactive Row#2 takes neither height nor spacing: Row#1 starts at 105 + 50 + 4 = 159 and
    // Row#3 follows at 159 + 30 + 4 = 193.
    const Case cases[] = {{"Row#0", {110, 105, 370, 50}},
                          {"Row#1", {110, 159, 370, 30}},
                          {"Row#3", {110, 193, 370, 60}}};
    for (auto& c : cases) {
        Rect r = list.Find(c.row)->WorldRect();
        EXPECT_NEAR(r.x, c.rect.x, 0.01) << c.row;
        EXPECT_NEAR(r.y, c.rect.y, 0.01) << c.row;
        EXPECT_NEAR(r.w, c.rect.w, 0.01) << c.row;
        EXPECT_NEAR(r.h, c.rect.h, 0.01) << c.row;
    }
    // The list, created 10 high, has been resized to its active rows, their gaps and the padding,
    // 160 in all.
    EXPECT_NEAR(list.WorldRect().h, 5 + 50 + 4 + 30 + 4 + 60 + 7, 0.01);
}

TEST_F(WidgetTest, ToggleAndInputFieldThroughSdlEvents) {
    Node& t = Box(Root(), "Toggle", 0, 0, 100, 100);
    auto* toggle = t.AddComponent<Toggle>();
    Node& check = Place(t.AddChild("Check"), 0, 0, 100, 100);
    // The toggle shows and hides this node with its state, so the check is inactive after the
    // first frame, while the toggle is off.
    toggle->graphic = &check;
    std::vector<bool> changes;
    toggle->AddListener([&](bool on) { changes.push_back(on); });

    Node& f = Box(Root(), "Field", 0, 200, 400, 80);
    auto* field = f.AddComponent<InputField>();
    Node& label = Place(f.AddChild("Text"), 0, 0, 400, 80);
    field->textComponent = label.AddComponent<Text>();
    field->contentType = InputField::ContentType::Password;
    std::vector<std::string> values;
    auto sub = field->onValueChanged.Subscribe([&](const std::string& v) { values.push_back(v); });
    engine_->StepFrame();
    EXPECT_FALSE(check.ActiveSelf());

    Click(50, 50);
    Click(50, 50);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(toggle->IsOn());

    // The field has to gain focus first, since typed text is meant for the focused field.
    Click(200, 240);
    EXPECT_TRUE(field->IsFocused());
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, "ab\xC3\xA9", sizeof e.text.text);  // "abé"
    SDL_PushEvent(&e);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_BACKSPACE;
    // Both events wait for the same frame and are handled in order, so values sees the full text
    // before the backspace takes away both bytes of the last character.
    SDL_PushEvent(&k);
    engine_->StepFrame();
    EXPECT_EQ(field->GetText(), "ab");
    EXPECT_EQ(values, (std::vector<std::string>{"ab\xC3\xA9", "ab"}));
    EXPECT_EQ(field->textComponent->text, "**");  // masked; the caret is drawn, not typed
    EXPECT_TRUE(field->textComponent->caret);
    EXPECT_EQ(field->DisplayText(), "**");

    Click(600, 600);  // a press elsewhere ends editing
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(field->textComponent->text, "**");
    EXPECT_FALSE(field->textComponent->caret);

    // A plain field shows what was typed, tags and all, as plain text.
    field->contentType = InputField::ContentType::Standard;
    // SetText updates the text component at once, so no frame is stepped before the checks.
    field->SetText("<color=red>x</color> \xC3\xA9");
    EXPECT_EQ(field->DisplayText(), "<color=red>x</color> \xC3\xA9");
    EXPECT_EQ(field->textComponent->text, field->GetText());
    EXPECT_FALSE(field->textComponent->richText);
}

// Typing takes whole characters only: control characters and malformed bytes are dropped, the
// limit counts characters, and a backspace removes the last character whole.
TEST_F(WidgetTest, InputFieldTakesWholeCharacters) {
    // A limit of 0 means none. In the limit case "a", a two-byte and a four-byte character make
    // three characters in seven bytes, so both z are dropped; a limit counted in bytes would have
    // cut the last character.
    struct Case {
        const char* name;
        std::string start;
        std::string typed;
        int limit;
        std::string expected;
    } cases[] = {
        {"control characters", "", "a\x01\tb\x7f", 0, "ab"},
        {"stray byte", "x",
         "\xFF"
         "y",
         0, "xy"},
        {"truncated sequence", "", "\xE2\x82", 0, ""},
        {"limit counts characters", "a", "\xC3\xA9\xF0\x9F\x98\x80zz", 3,
         "a\xC3\xA9\xF0\x9F\x98\x80"},
        {"full field", "abc", "d", 3, "abc"},
    };
    Node& f = Box(Root(), "Field", 0, 200, 400, 80);
    auto* field = f.AddComponent<InputField>();
    for (const auto& c : cases) {
        // One field serves all cases, so the limit and the text are both set anew before typing.
        // Insert is called directly and needs neither focus nor a frame.
        field->characterLimit = c.limit;
        field->SetText(c.start);
        field->Insert(c.typed);
        EXPECT_EQ(field->GetText(), c.expected) << c.name;
    }
    field->characterLimit = 0;
    field->SetText("a\xF0\x9F\x98\x80");
    field->Backspace();
    EXPECT_EQ(field->GetText(), "a");
    // Unlike Insert, SetText keeps malformed bytes, so Backspace has to cope with them.
    field->SetText("a\x80\x80");  // set from outside, malformed: one byte per press
    field->Backspace();
    EXPECT_EQ(field->GetText(), "a\x80");
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// An image's colour is part of its cached texture; the node's alpha is applied when drawing, so
// a fade makes no new texture.
TEST_F(WidgetTest, TintedSpriteFadesWithoutNewTextures) {
    Node& n = Box(Root(), "Tinted", 0, 0, 200, 100);
    auto* image = n.GetComponent<Image>();
    image->sprite = "white";
    image->color = Color::Rgb(0x2040ff);
    engine_->StepFrame();
    // Copies one pixel of the last drawn frame and frees the surface on each call. Alpha is fixed
    // at 255 so that the result compares equal to an opaque colour.
    auto pixel = [&](int x, int y) {
        SDL_Surface* s = layer_->GetRenderer()->ReadCanvas();
        auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
        Color c{p[0], p[1], p[2], 255};
        SDL_FreeSurface(s);
        return c;
    };
    // The second point lies outside the 200 by 100 node and gives the background that the fades
    // blend with.
    const Color full = pixel(100, 50), clear = pixel(400, 400);
    EXPECT_EQ(full, Color::Rgb(0x2040ff));
    // The counter is read again after the fades through this reference, so the check relies on
    // Stats() returning the live counters; before is a copy, taken once the first frame has made
    // the tinted texture.
    const auto& stats = layer_->GetRenderer()->Stats();
    const std::size_t before = stats.spriteRasterizations;
    for (float a : {0.75f, 0.5f, 0.25f}) {
        n.alpha = a;
        engine_->StepFrame();
        const Color c = pixel(100, 50);
        // Expected is the background plus a share a of the way to the full colour: over a
        // background of 0, an alpha of 0.5 turns red 32 into 16. The tolerance of 2 absorbs
        // rounding.
        EXPECT_NEAR(c.r, clear.r + (0x20 - clear.r) * a, 2) << a;
        EXPECT_NEAR(c.b, clear.b + (0xff - clear.b) * a, 2) << a;
    }
    EXPECT_EQ(stats.spriteRasterizations, before);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The tree dump lists components by class name; automation scripts and tests match them.
TEST_F(WidgetTest, TreeListsWidgetsByClassName) {
    Node& n = Root().AddChild("Widgets");
    n.AddComponent<Image>();
    n.AddComponent<Text>();
    n.AddComponent<RectMask>();
    n.AddComponent<Button>();
    n.AddComponent<Toggle>();
    n.AddComponent<InputField>();
    n.AddComponent<ScrollRect>();
    n.AddComponent<VerticalLayout>();
    n.AddComponent<GridLayout>();
    n.AddComponent<PointerListener>();
    const std::vector<std::string> expected = {
        "Image",      "Text",       "RectMask",       "Button",     "Toggle",
        "InputField", "ScrollRect", "VerticalLayout", "GridLayout", "PointerListener"};
    // Comparing whole vectors also fixes the order, which is that of the AddComponent calls, and
    // fails if a widget brings along another listed component.
    EXPECT_EQ(automation_ui::NodeJson(&n)["components"].get<std::vector<std::string>>(), expected);
}

}  // namespace
}  // namespace engine
