// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing area as ATK sees it: a panel whose children are the nodes of
// accessible_tree, published after every frame. Objects are kept by their
// action and index, so a client's handles stay valid across frames and only
// what appeared, disappeared or changed is signalled; nothing is built until
// a client first asks for the children. Actions are queued onto the main
// loop: they may open dialogs with loops of their own, which must not run
// inside the client's request.
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "strutil.h"

namespace {

using Act = App::Act;
using Node = App::A11yNode;
using Role = App::A11yRole;

// Mirrors the app's node tree into ATK objects and answers a client's questions from the copies
// those objects hold. create_canvas ties the App to the widget, and the canvas's accessible stays
// empty until ensure_built fills it. After that, publish_accessibility hands each frame to
// sync_canvas, which gathers list entries with published_tree and passes the result to
// sync_children; set_node then updates one object and recurses into its children. The vectors and
// maps of objects own their references, and whatever is dropped is first marked defunct, because a
// client may hold it longer. Requests that change something go back through the App, and their
// effect returns with a later frame.
constexpr const char APP_KEY[] = "brellvane-app";
constexpr const char ACCESSIBLE_KEY[] = "brellvane-accessible";

// The identifier a client can find a node by, whatever the language.
std::string accessible_id(const Node& node) {
  // Dialogs and alerts carry negative indexes, which are turned back into counts from zero: a
  // dialog with index -1 becomes "Dialog:0" and one with -3 becomes "Dialog:2". Alerts lie a
  // further ALERT_KEY_OFFSET below, so that is subtracted too and the two ranges don't share keys.
  if (node.role == Role::Dialog) return "Dialog:" + std::to_string(-1 - node.index);
  if (node.role == Role::Alert) return "Alert:" + std::to_string(-1 - node.index - App::ALERT_KEY_OFFSET);
  if (node.role == Role::Label) return "Label:" + std::to_string(node.index);
  if (node.role == Role::Status) return "Status:0";
  // A list is named after the action its entries carry, in items, not after its own act.
  if (node.role == Role::List) return std::string("List:") + App::action_row(node.items).name;
  return std::string(App::action_row(node.act).name) + ":" + std::to_string(node.index);
}

AtkRole atk_role(Role role) {
  switch (role) {
    case Role::PushButton:
      return ATK_ROLE_PUSH_BUTTON;
    case Role::CheckBox:
      return ATK_ROLE_CHECK_BOX;
    case Role::PageTab:
      return ATK_ROLE_PAGE_TAB;
    case Role::RadioButton:
      return ATK_ROLE_RADIO_BUTTON;
    case Role::Link:
      return ATK_ROLE_LINK;
    case Role::Entry:
      return ATK_ROLE_ENTRY;
    case Role::ListItem:
      return ATK_ROLE_LIST_ITEM;
    case Role::Label:
      return ATK_ROLE_LABEL;
    case Role::Dialog:
      return ATK_ROLE_DIALOG;
    case Role::Alert:
      return ATK_ROLE_ALERT;
    case Role::Status:
      return ATK_ROLE_STATUSBAR;
    case Role::List:
      return ATK_ROLE_LIST;
  }
  return ATK_ROLE_UNKNOWN;
}

// Identity of a node across frames. Text, states and rectangle may all differ and it still counts
// as the same node, so sync_children keeps its object and only updates it.
bool same_key(const Node& a, const Node& b) { return a.act == b.act && a.index == b.index; }

bool is_dialog(Role role) { return role == Role::Dialog || role == Role::Alert; }
// Nodes that are read, not operated.
bool is_text(Role role) { return role == Role::Label || role == Role::Status; }

// Null stands for Off, and brell_node_get_attributes then adds no live attributes at all.
const char* live_value(App::A11yLive live) {
  switch (live) {
    case App::A11yLive::Polite:
      return "polite";
    case App::A11yLive::Assertive:
      return "assertive";
    case App::A11yLive::Off:
      break;
  }
  return nullptr;
}

// What one published object holds besides its GObject parts.
struct NodeState {
  // Weak, so a node kept by a client doesn't keep the widget alive. new_node initialises it
  // straight after construction and finalize clears it, so a node must be made through new_node
  // and not by a bare g_object_new.
  GWeakRef canvas;
  Node node;  // its children live in `children`
  // Position in the parent, written by whoever places the object. For a list entry it is the row
  // in the whole list, not the place among the drawn ones.
  int slot = 0;
  // Set once the tree lets go of the object and never reset. The object can outlive that moment in
  // a client's hands, so functions that need the canvas look at this first.
  bool defunct = false;
  bool focused = false;
  bool drawn = false;  // a list entry drawn in the last frame
  // A drawn entry of a list is held twice, once here and once in `entries`, and both references
  // must be dropped when it goes.
  std::vector<AtkObject*> children;  // owned references; a list's: the entries drawn
  // A list's entries by index, drawn or made on demand (owned references).
  // Only the drawn ones are touched per frame, so a long list costs what a
  // short one does.
  std::map<int, AtkObject*> entries;
};

struct CanvasState {
  // Goes from false to true once, in ensure_built. Until then publish_accessibility does no work
  // for the frame.
  bool built = false;
  std::vector<AtkObject*> children;  // owned references
  // The screen's objects while an overlay hides them; they come back as
  // they were, so the handles a client holds stay good.
  std::vector<AtkObject*> below;
  // Because a reference is held, the address can't be reused by another object, so sync_canvas can
  // compare plain pointers to see whether the focus moved.
  AtkObject* focused = nullptr;      // a reference to the focused object, or null
};

}  // namespace

// ---- GObject types --------------------------------------------------------

struct BrellNode {
  // The parent instance must come first: GObject treats a pointer to the object as a pointer to
  // its parent type, and state_of relies on the same layout.
  AtkObject parent;
  NodeState* state;
};
struct BrellNodeClass {
  AtkObjectClass parent_class;
};
struct BrellEntry {
  // No state of its own: state_of works on an entry too, since a BrellNode lies at its start.
  BrellNode parent;
};
struct BrellEntryClass {
  BrellNodeClass parent_class;
};
struct BrellCanvas {
  GtkDrawingArea parent;
};
struct BrellCanvasClass {
  GtkDrawingAreaClass parent_class;
};
struct BrellCanvasAccessible {
  GtkWidgetAccessible parent;
  CanvasState* state;
};
struct BrellCanvasAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};

static void brell_node_component_init(AtkComponentIface* iface);
static void brell_node_action_init(AtkActionIface* iface);
static void brell_entry_text_init(AtkTextIface* iface);
static void brell_canvas_accessible_component_init(AtkComponentIface* iface);

// BrellEntry derives from BrellNode and so inherits its component and action interfaces; it only
// adds the text interface. A node that isn't an entry therefore doesn't claim to have text.
G_DEFINE_TYPE_WITH_CODE(BrellNode, brell_node, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, brell_node_component_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, brell_node_action_init))
G_DEFINE_TYPE_WITH_CODE(BrellEntry, brell_entry, brell_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, brell_entry_text_init))
G_DEFINE_TYPE_WITH_CODE(BrellCanvasAccessible, brell_canvas_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, brell_canvas_accessible_component_init))
G_DEFINE_TYPE(BrellCanvas, brell_canvas, GTK_TYPE_DRAWING_AREA)


static NodeState* state_of(gpointer object) { return reinterpret_cast<BrellNode*>(object)->state; }
// The cast is unchecked, so the object must be a BrellCanvasAccessible; a node passed here would
// have its NodeState read as a CanvasState.
static CanvasState* canvas_state_of(gpointer object) { return reinterpret_cast<BrellCanvasAccessible*>(object)->state; }

// The canvas widget of a node, with a reference, or null once it is gone.
static GtkWidget* canvas_of(NodeState* s) { return static_cast<GtkWidget*>(g_weak_ref_get(&s->canvas)); }

// Accepts null, so the result of canvas_of can be passed straight in and one test of the App
// covers a vanished canvas as well.
static App* app_of(GtkWidget* canvas) { return canvas ? static_cast<App*>(g_object_get_data(G_OBJECT(canvas), APP_KEY)) : nullptr; }

// Drops the vector's references without any signal; callers that need a client told must emit the
// signals themselves. The defunct mark comes before the unref, since the unref may free the
// object.
static void release(std::vector<AtkObject*>& objects) {
  for (AtkObject* o : objects) {
    state_of(o)->defunct = true;
    g_object_unref(o);
  }
  objects.clear();
}

// ---- Nodes ----------------------------------------------------------------

static void brell_node_init(BrellNode* self) { self->state = new NodeState; }

// Children and entries are released separately because each container owns its own references; a
// drawn list entry loses one in each step. The parent's finalize comes last, as it frees the
// instance itself.
static void brell_node_finalize(GObject* object) {
  NodeState* s = state_of(object);
  release(s->children);
  for (auto& [index, entry] : s->entries) {
    state_of(entry)->defunct = true;
    g_object_unref(entry);
  }
  g_weak_ref_clear(&s->canvas);
  delete s;
  G_OBJECT_CLASS(brell_node_parent_class)->finalize(object);
}

static gint brell_node_get_index_in_parent(AtkObject* object) { return state_of(object)->slot; }
// A list reports the count of the whole model although few objects exist: with 5000 rows and 20
// drawn it answers 5000 while children holds 20. The missing ones are made by ref_list_entry when
// asked for.
static gint brell_node_get_n_children(AtkObject* object) {
  const NodeState* s = state_of(object);
  return s->node.role == Role::List ? s->node.total : static_cast<gint>(s->children.size());
}

static AtkObject* new_node(AtkObject* parent, Node node, GtkWidget* canvas);
static void set_node(AtkObject* object, Node node, GtkWidget* canvas, bool signal);

// A list's entry at index: the one drawn, one made before, or a new one.
// One out of view is described afresh, as the model has it now.
static AtkObject* ref_list_entry(AtkObject* list, gint i) {
  // The caller gets its own reference, on top of the one `entries` keeps. A row that was drawn in
  // the last frame is returned as it stands, because sync_list has just updated it. Any other row
  // needs the App to describe it, so the answer is null once the canvas is gone.
  NodeState* s = state_of(list);
  if (s->defunct || i < 0 || i >= s->node.total) return nullptr;
  auto found = s->entries.find(i);
  if (found != s->entries.end() && state_of(found->second)->drawn) return ATK_OBJECT(g_object_ref(found->second));
  GtkWidget* canvas = canvas_of(s);
  App* app = app_of(canvas);
  AtkObject* entry = nullptr;
  if (app) {
    Node node = app->accessible_entry(s->node.items, i);
    if (found != s->entries.end() && state_of(found->second)->node.act != node.act) {
      // The row's control became another (a command to copy): a new object.
      state_of(found->second)->defunct = true;
      // Notified before the unref, while the map's reference still guarantees that the object
      // exists.
      atk_object_notify_state_change(found->second, ATK_STATE_DEFUNCT, TRUE);
      g_object_unref(found->second);
      s->entries.erase(found);
      found = s->entries.end();
    }
    if (found != s->entries.end()) {
      entry = found->second;
      // Updated without change signals: the client is asking for this entry right now and reads
      // the fresh values from the object it receives.
      set_node(entry, std::move(node), canvas, false);
    } else {
      entry = new_node(list, std::move(node), canvas);
      // The reference from new_node passes to the map. The one for the caller is added below, for
      // both branches.
      s->entries.emplace(i, entry);
    }
    state_of(entry)->slot = i;
    g_object_ref(entry);
  }
  if (canvas) g_object_unref(canvas);
  return entry;
}

static AtkObject* brell_node_ref_child(AtkObject* object, gint i) {
  NodeState* s = state_of(object);
  if (s->node.role == Role::List) return ref_list_entry(object, i);
  // The sign is tested before the cast, as a negative index would otherwise turn into a huge
  // unsigned one.
  if (i < 0 || static_cast<size_t>(i) >= s->children.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(s->children[i]));
}

static AtkStateSet* brell_node_ref_state_set(AtkObject* object) {
  // The parent class supplies a new set, which the caller owns; everything below only adds to it.
  AtkStateSet* set = ATK_OBJECT_CLASS(brell_node_parent_class)->ref_state_set(object);
  NodeState* s = state_of(object);
  // A defunct object says nothing further, since its last known states no longer describe anything
  // on the screen.
  if (s->defunct) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  const Node& n = s->node;
  if (n.sensitive) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (n.shown) {
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    // VISIBLE depends on the node alone, while SHOWING also needs the canvas to be mapped. A shown
    // node on an unmapped canvas is thus visible but not showing.
    if (GtkWidget* canvas = canvas_of(s)) {
      if (gtk_widget_get_mapped(canvas)) atk_state_set_add_state(set, ATK_STATE_SHOWING);
      g_object_unref(canvas);
    }
  }
  // Tells clients not to fetch and cache each child, which for a list would create an object per
  // row of the model.
  if (n.role == Role::List) atk_state_set_add_state(set, ATK_STATE_MANAGES_DESCENDANTS);
  if (n.focusable) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  // Focus is taken from the state and not from the node: sync_canvas decides it after the whole
  // tree has been matched.
  if (s->focused) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (n.checkable) atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
  if (n.checked) atk_state_set_add_state(set, ATK_STATE_CHECKED);
  if (n.selectable) atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
  if (n.selected) atk_state_set_add_state(set, ATK_STATE_SELECTED);
  if (n.has_popup) atk_state_set_add_state(set, ATK_STATE_HAS_POPUP);
  if (n.expandable) atk_state_set_add_state(set, ATK_STATE_EXPANDABLE);
  if (n.expanded) atk_state_set_add_state(set, ATK_STATE_EXPANDED);
  if (is_dialog(n.role)) atk_state_set_add_state(set, ATK_STATE_MODAL);
  if (n.role == Role::Entry) {
    atk_state_set_add_state(set, ATK_STATE_EDITABLE);
    atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
  }
  return set;
}

// Both strings are copied, because the receiver frees the set together with its names and values.
// Use the returned head: appending to an empty set creates the list, and the old null pointer
// would lose it.
static AtkAttributeSet* add_attribute(AtkAttributeSet* set, const char* name, const char* value) {
  AtkAttribute* attribute = g_new0(AtkAttribute, 1);
  attribute->name = g_strdup(name);
  attribute->value = g_strdup(value);
  return g_slist_append(set, attribute);
}

// A live node tells the screen reader to speak its changes, as a live
// region of a web page does.
static AtkAttributeSet* brell_node_get_attributes(AtkObject* object) {
  AtkObjectClass* parent = ATK_OBJECT_CLASS(brell_node_parent_class);
  AtkAttributeSet* set = parent->get_attributes ? parent->get_attributes(object) : nullptr;
  const char* live = live_value(state_of(object)->node.live);
  if (!live) return set;
  set = add_attribute(set, "live", live);
  set = add_attribute(set, "container-live", live);
  set = add_attribute(set, "atomic", "true");
  set = add_attribute(set, "container-atomic", "true");
  return add_attribute(set, "relevant", "additions text");
}

static void brell_node_class_init(BrellNodeClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = brell_node_finalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_index_in_parent = brell_node_get_index_in_parent;
  atk->get_n_children = brell_node_get_n_children;
  atk->ref_child = brell_node_ref_child;
  atk->ref_state_set = brell_node_ref_state_set;
  atk->get_attributes = brell_node_get_attributes;
}

// Screen (or window) coordinates of a rectangle in canvas pixels.
static void to_coords(GtkWidget* canvas, const RectF& r, AtkCoordType coords, gint* x, gint* y) {
  // With the canvas's window at 300 on the screen and its toplevel at 250, a rectangle at x = 10.7
  // gives 310 in screen coordinates and 60 in window coordinates. A widget without a window of its
  // own shares its parent's, so its allocation is added. Before the canvas is realized there is no
  // window and the origin counts as zero.
  gint ox = 0, oy = 0;
  GdkWindow* window = gtk_widget_get_window(canvas);
  if (window) gdk_window_get_origin(window, &ox, &oy);
  if (!gtk_widget_get_has_window(canvas)) {
    GtkAllocation a;
    gtk_widget_get_allocation(canvas, &a);
    ox += a.x;
    oy += a.y;
  }
  if (coords == ATK_XY_WINDOW && window) {
    gint tx = 0, ty = 0;
    gdk_window_get_origin(gdk_window_get_toplevel(window), &tx, &ty);
    ox -= tx;
    oy -= ty;
  }
  *x = ox + static_cast<gint>(std::floor(r.x));
  *y = oy + static_cast<gint>(std::floor(r.y));
}

static void brell_node_get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                            AtkCoordType coords) {
  // All outputs are zeroed first, so a defunct node or one whose canvas is gone reports an empty
  // rectangle at the origin.
  NodeState* s = state_of(component);
  *x = *y = *width = *height = 0;
  GtkWidget* canvas = s->defunct ? nullptr : canvas_of(s);
  if (!canvas) return;
  // The size is rounded outwards so that partly covered pixels count. With x = 10.6 and w = 5 the
  // edges are 10 and 16, giving a width of 6 where rounding w alone would give 5.
  const RectF& r = s->node.rect;
  *width = static_cast<gint>(std::ceil(r.x + r.w) - std::floor(r.x));
  *height = static_cast<gint>(std::ceil(r.y + r.h) - std::floor(r.y));
  // The parent's origin is floored before subtracting, to match the position the parent itself
  // reports. A parent at 4.5 reports 4; a child at 10.6 then gets floor(6.6) = 6, and 4 + 6 is the
  // child's own floored position, 10. Nodes directly under the canvas have a zero origin.
  if (coords == ATK_XY_PARENT) {
    AtkObject* parent = atk_object_get_parent(ATK_OBJECT(component));
    const bool in_node = parent && G_TYPE_CHECK_INSTANCE_TYPE(parent, brell_node_get_type());
    const RectF origin = in_node ? state_of(parent)->node.rect : RectF{};
    *x = static_cast<gint>(std::floor(r.x - std::floor(origin.x)));
    *y = static_cast<gint>(std::floor(r.y - std::floor(origin.y)));
  } else {
    to_coords(canvas, r, coords, x, y);
  }
  g_object_unref(canvas);
}

// The child at a point: a control before a label, which only fills gaps.
static AtkObject* child_at(const std::vector<AtkObject*>& children, gint x, gint y, AtkCoordType coords) {
  // The first pass takes the controls and the second the text nodes. Each goes from the back, so
  // of two overlapping nodes the later in the tree wins. The result carries a reference for the
  // caller.
  for (int pass = 0; pass < 2; ++pass)
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (is_text(state_of(*it)->node.role) != (pass == 1)) continue;
      if (atk_component_contains(ATK_COMPONENT(*it), x, y, coords)) {
        // A dialog answers with its own child there, when it has one.
        if (AtkObject* inner = child_at(state_of(*it)->children, x, y, coords)) return inner;
        return ATK_OBJECT(g_object_ref(*it));
      }
    }
  return nullptr;
}

// For a list this finds drawn entries only: child_at looks at children, and entries kept out of
// view are not among them.
static AtkObject* brell_node_ref_accessible_at_point(AtkComponent* component, gint x, gint y, AtkCoordType coords) {
  return child_at(state_of(component)->children, x, y, coords);
}

// Neither marks the node focused nor signals it. It writes the App's focus key and asks for a
// redraw, and sync_canvas finds the node by that key after the frame. TRUE therefore means that
// the request was accepted.
static gboolean brell_node_grab_focus(AtkComponent* component) {
  NodeState* s = state_of(component);
  GtkWidget* canvas = s->defunct || !s->node.focusable ? nullptr : canvas_of(s);
  if (!canvas) return FALSE;
  // The widget must have the keyboard focus as well, because sync_canvas publishes no focused node
  // while the canvas lacks it.
  gtk_widget_grab_focus(canvas);
  if (App* app = app_of(canvas)) {
    app->m_focus.key = App::TargetKey{s->node.act, s->node.index};
    app->m_focus.rect = s->node.rect;
    app->m_focus.ring = true;
    app->m_focus.reveal = true;
    if (!s->node.shown) app->bring_entry_into_view(s->node.act, s->node.index);
    app->request_redraw();
  }
  g_object_unref(canvas);
  return TRUE;
}

static void brell_node_component_init(AtkComponentIface* iface) {
  iface->get_extents = brell_node_get_extents;
  iface->ref_accessible_at_point = brell_node_ref_accessible_at_point;
  iface->grab_focus = brell_node_grab_focus;
}

// A node's actions in order, with their names: "click" as GTK's own buttons
// name it, then the right click's "reveal", an entry's "keep" and a
// project's "expand or contract", as GTK's tree views name it.
struct NodeAction {
  Act act;
  const gchar* name;
};

// The one place that decides which index means which action; the count, the names and do_action
// all go through it and so agree. Absent actions are skipped, not left as gaps: a node with keep
// but no secondary has "click" at 0 and "keep" at 1. Text, dialogs and nodes that can't take the
// focus have none.
static std::vector<NodeAction> actions_of(const Node& n) {
  if (is_text(n.role) || is_dialog(n.role) || !n.focusable || n.act == Act::None) return {};
  std::vector<NodeAction> actions{{n.act, "click"}};
  if (n.secondary != Act::None) actions.push_back({n.secondary, "reveal"});
  if (n.keep != Act::None) actions.push_back({n.keep, "keep"});
  if (n.expand != Act::None) actions.push_back({n.expand, "expand or contract"});
  return actions;
}

// Act::None stands for an index out of range, and do_action turns it into a refusal.
static Act action_of(const Node& n, gint i) {
  const std::vector<NodeAction> actions = actions_of(n);
  return i >= 0 && static_cast<size_t>(i) < actions.size() ? actions[i].act : Act::None;
}

static gint brell_node_get_n_actions(AtkAction* action) {
  return static_cast<gint>(actions_of(state_of(action)->node).size());
}

// The vector dies on return, but the names are string literals, so the returned pointer stays
// valid.
static const gchar* brell_node_get_action_name(AtkAction* action, gint i) {
  const std::vector<NodeAction> actions = actions_of(state_of(action)->node);
  return i >= 0 && static_cast<size_t>(i) < actions.size() ? actions[i].name : nullptr;
}

// Holds copies of the action and index and no pointer to the node, which later frames may have
// dropped by the time the main loop gets here.
struct QueuedAction {
  GWeakRef canvas;
  Act act;
  int index;
};

static gboolean run_queued_action(gpointer data) {
  QueuedAction* q = static_cast<QueuedAction*>(data);
  // A strong reference, held until the end of the function, so the widget outlives whatever the
  // activation does to the window. If the canvas is already gone, the action is dropped silently.
  GtkWidget* canvas = static_cast<GtkWidget*>(g_weak_ref_get(&q->canvas));
  if (!canvas) return G_SOURCE_REMOVE;
  if (App* app = app_of(canvas))
    at_c_edge("accessible action", [&] {
      app->activate(q->act, q->index);
      // An entry a screen reader reached out of view comes into it.
      if (App::in_accessible_list(Act::ToggleItem, q->act) || App::in_accessible_list(Act::OpenManualItem, q->act))
        app->bring_entry_into_view(q->act, q->index);
    });
  g_object_unref(canvas);
  return G_SOURCE_REMOVE;
}

// GLib calls this when the source is removed, whether or not it ever ran, so run_queued_action
// must not free the data itself. The weak reference is cleared before the delete because GObject
// remembers its address.
static void free_queued_action(gpointer data) {
  QueuedAction* q = static_cast<QueuedAction*>(data);
  g_weak_ref_clear(&q->canvas);
  delete q;
}

// TRUE means queued, not carried out. The action and index are fixed now, so a change of the node
// before the idle callback runs doesn't alter what was asked for.
static gboolean brell_node_do_action(AtkAction* action, gint i) {
  NodeState* s = state_of(action);
  const Act act = action_of(s->node, i);
  GtkWidget* canvas = s->defunct || act == Act::None ? nullptr : canvas_of(s);
  if (!canvas) return FALSE;
  QueuedAction* q = new QueuedAction{{}, act, s->node.index};
  // Initialised only once the structure is at its final address: GObject records where a weak
  // reference lies, so it must not be copied or moved afterwards.
  g_weak_ref_init(&q->canvas, canvas);
  g_object_unref(canvas);
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_queued_action, q, free_queued_action);
  return TRUE;
}

static void brell_node_action_init(AtkActionIface* iface) {
  iface->get_n_actions = brell_node_get_n_actions;
  iface->get_name = brell_node_get_action_name;
  iface->do_action = brell_node_do_action;
}

// ---- The command field's text ---------------------------------------------

static void brell_entry_init(BrellEntry*) {}
static void brell_entry_class_init(BrellEntryClass*) {}

// Offsets count characters, not bytes. In "naïve", which is 5 characters in 6 bytes, start 3 and
// end -1 give "ve". The end is settled first because it is the upper limit for the start: start 7
// with end 3 becomes 3 and 3, an empty string. The caller frees the result.
static gchar* brell_entry_get_text(AtkText* text, gint start, gint end) {
  const std::string& s = state_of(text)->node.text;
  const glong length = g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size()));
  if (end < 0 || end > length) end = static_cast<gint>(length);
  start = std::clamp<gint>(start, 0, end);
  return g_utf8_substring(s.c_str(), start, end);
}

static gint brell_entry_get_character_count(AtkText* text) {
  const std::string& s = state_of(text)->node.text;
  return static_cast<gint>(g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())));
}

static gint brell_entry_get_caret_offset(AtkText* text) {
  // The status line has text but no caret.
  if (state_of(text)->node.role != Role::Entry) return -1;
  GtkWidget* canvas = canvas_of(state_of(text));
  App* app = app_of(canvas);
  // Used when the field isn't being edited: the caret then counts as standing after the last
  // character.
  gint offset = brell_entry_get_character_count(text);
  if (app && app->m_fm_editing) {
    // The App keeps the caret as a byte offset, while ATK wants characters: byte 3 in "né" is
    // offset 2. It is limited to the text's length so the count never reads past the end. The live
    // value is read here, which may be newer than the last published frame.
    const size_t caret = std::min(app->m_fm_caret, app->m_fm_text.size());
    offset = static_cast<gint>(g_utf8_strlen(app->m_fm_text.c_str(), static_cast<gssize>(caret)));
  }
  if (canvas) g_object_unref(canvas);
  return offset;
}

// The text is one run, in the canvas's font: nothing sets it apart.
static AtkAttributeSet* brell_entry_get_run_attributes(AtkText* text, gint, gint* start, gint* end) {
  *start = 0;
  *end = brell_entry_get_character_count(text);
  // Null is the empty attribute set.
  return nullptr;
}

static void brell_entry_text_init(AtkTextIface* iface) {
  iface->get_run_attributes = brell_entry_get_run_attributes;
  iface->get_text = brell_entry_get_text;
  iface->get_character_count = brell_entry_get_character_count;
  iface->get_caret_offset = brell_entry_get_caret_offset;
}

// ---- Publishing -------------------------------------------------------------

static void sync_children(AtkObject* parent, std::vector<AtkObject*>& published, std::vector<Node> nodes,
                   GtkWidget* canvas, bool signal);

static void sync_list(AtkObject* list, int old_total, std::vector<Node> drawn, GtkWidget* canvas, bool signal);

// Brings one object up to date and then its children. With signal false the state, bounds and text
// signals are left out, as when an object is new or a client is just fetching it. The key must
// match the object's own, which callers check beforehand; role and accessible id are not touched
// here.
static void set_node(AtkObject* object, Node node, GtkWidget* canvas, bool signal) {
  NodeState* s = state_of(object);
  // The previous values are needed for the comparisons below. The copy stays small because a
  // stored node never keeps its children: they are moved out before the node is stored.
  const Node old = s->node;
  std::vector<Node> children = std::move(node.children);
  node.children.clear();
  s->node = std::move(node);
  // The bridge sends every text over D-Bus, which ends the program on one
  // that is not UTF-8. Names from disk arrive escaped; one that came raw is
  // escaped the same way here.
  for (std::string* text : {&s->node.name, &s->node.description, &s->node.text})
    if (!su::is_valid_utf8(*text)) *text = su::printable(*text);
  // Bound after the escaping, so escaped text is compared with escaped text. A raw name that stays
  // the same from frame to frame is thus not taken for a change.
  const Node& n = s->node;
  // atk_object_set_name signals even when the name stays the same.
  if (!signal || old.name != n.name) atk_object_set_name(object, n.name.c_str());
  if (!signal || old.description != n.description) atk_object_set_description(object, n.description.c_str());
  if (signal) {
    if (old.checked != n.checked) atk_object_notify_state_change(object, ATK_STATE_CHECKED, n.checked);
    if (old.selected != n.selected) atk_object_notify_state_change(object, ATK_STATE_SELECTED, n.selected);
    if (old.expanded != n.expanded) atk_object_notify_state_change(object, ATK_STATE_EXPANDED, n.expanded);
    if (old.shown != n.shown) {
      atk_object_notify_state_change(object, ATK_STATE_VISIBLE, n.shown);
      atk_object_notify_state_change(object, ATK_STATE_SHOWING, n.shown);
    }
    if (old.sensitive != n.sensitive) {
      atk_object_notify_state_change(object, ATK_STATE_ENABLED, n.sensitive);
      atk_object_notify_state_change(object, ATK_STATE_SENSITIVE, n.sensitive);
    }
    // The comparison is in canvas pixels, so moving the whole window signals nothing here. The
    // extents are read back through the node, which works because s->node already holds the new
    // rectangle.
    if (old.rect.x != n.rect.x || old.rect.y != n.rect.y || old.rect.w != n.rect.w || old.rect.h != n.rect.h) {
      AtkRectangle bounds;
      brell_node_get_extents(ATK_COMPONENT(object), &bounds.x, &bounds.y, &bounds.width, &bounds.height,
                             ATK_XY_SCREEN);
      g_signal_emit_by_name(object, "bounds-changed", &bounds);
    }
    // A status node speaks each announcement, even one that repeats the words.
    if ((n.role == Role::Entry && old.text != n.text) || (n.role == Role::Status && old.serial != n.serial)) {
      // A change of text is sent as a full replacement, counted in characters: going from "ls" to
      // "ls -l" removes 2 at 0 and inserts 5 at 0. An empty side is skipped, so filling an empty
      // field only inserts.
      const gint removed = static_cast<gint>(g_utf8_strlen(old.text.c_str(), static_cast<gssize>(old.text.size())));
      const gint added = static_cast<gint>(g_utf8_strlen(n.text.c_str(), static_cast<gssize>(n.text.size())));
      if (removed > 0) g_signal_emit_by_name(object, "text-remove", 0, removed, old.text.c_str());
      if (added > 0) g_signal_emit_by_name(object, "text-insert", 0, added, n.text.c_str());
    }
    // Sent after the text signals, so the offset falls within the text the client has by then. A
    // negative caret is not signalled.
    if (n.role == Role::Entry && old.caret != n.caret && n.caret >= 0)
      g_signal_emit_by_name(object, "text-caret-moved", n.caret);
  }
  // Children come last, when the node itself is complete. The old total is passed along because
  // s->node already holds the new one, and sync_list needs both.
  if (n.role == Role::List)
    sync_list(object, old.total, std::move(children), canvas, signal);
  else
    sync_children(object, s->children, std::move(children), canvas, signal);
}

// Returns an object with one reference, which the caller must store, and without a slot, which the
// caller must set. Children are built recursively through set_node, without signals.
static AtkObject* new_node(AtkObject* parent, Node node, GtkWidget* canvas) {
  // The type is fixed for the object's life, so whether a node offers the text interface is
  // settled here.
  const bool has_text = node.role == Role::Entry || node.role == Role::Status;
  const GType type = has_text ? brell_entry_get_type() : brell_node_get_type();
  AtkObject* object = ATK_OBJECT(g_object_new(type, nullptr));
  NodeState* s = state_of(object);
  g_weak_ref_init(&s->canvas, canvas);
  atk_object_initialize(object, nullptr);
  atk_object_set_parent(object, parent);
  atk_object_set_role(object, atk_role(node.role));
  atk_object_set_accessible_id(object, accessible_id(node).c_str());
  s->node.act = node.act;
  s->node.index = node.index;
  s->node.role = node.role;
  set_node(object, std::move(node), canvas, false);
  return object;
}

static void sync_children(AtkObject* parent, std::vector<AtkObject*>& published, std::vector<Node> nodes,
                   GtkWidget* canvas, bool signal) {
  // The usual case between frames: the same keys in the same order. Each object is updated in
  // place and no child is reported as added or removed.
  const bool same = published.size() == nodes.size() &&
                    std::equal(published.begin(), published.end(), nodes.begin(),
                               [](AtkObject* o, const Node& n) { return same_key(state_of(o)->node, n); });
  if (same) {
    for (size_t i = 0; i < nodes.size(); ++i) set_node(published[i], std::move(nodes[i]), canvas, signal);
    return;
  }

  // Survivors keep their objects; those whose order changed leave and come
  // back as the same objects.
  std::vector<AtkObject*> next(nodes.size(), nullptr);
  // Marks published objects already claimed, so none is matched twice. When keys repeat, the first
  // node takes the first object, the second node the next, and so on.
  std::vector<bool> stays(published.size(), false);
  for (size_t j = 0; j < nodes.size(); ++j)
    for (size_t i = 0; i < published.size(); ++i)
      if (!stays[i] && same_key(state_of(published[i])->node, nodes[j])) {
        next[j] = published[i];
        stays[i] = true;
        break;
      }
  std::vector<AtkObject*> old_order, new_order;
  for (size_t i = 0; i < published.size(); ++i)
    if (stays[i]) old_order.push_back(published[i]);
  for (AtkObject* o : next)
    if (o) new_order.push_back(o);
  // Both orders hold the same survivors, so they are equally long and one bound is enough. From
  // published A B C D to nodes A C B E, the orders are A B C and A C B; one is in place, and C and
  // B count as moved. The client hears D, C and B removed at 3, 2 and 1, then C, B and E added at
  // 1, 2 and 3.
  size_t in_place = 0;
  while (in_place < old_order.size() && old_order[in_place] == new_order[in_place]) ++in_place;
  std::vector<AtkObject*> moved(new_order.begin() + static_cast<long>(in_place), new_order.end());
  const auto is_moved = [&](AtkObject* o) { return std::find(moved.begin(), moved.end(), o) != moved.end(); };

  // From the back, so each removal leaves the indexes of those still to be reported unchanged. A
  // moved object is reported as removed but is not defunct and keeps its reference.
  for (size_t k = published.size(); k-- > 0;) {
    AtkObject* o = published[k];
    if (stays[k] && !is_moved(o)) continue;
    if (!stays[k]) {
      state_of(o)->defunct = true;
      if (signal) atk_object_notify_state_change(o, ATK_STATE_DEFUNCT, TRUE);
    }
    if (signal) g_signal_emit_by_name(parent, "children-changed::remove", static_cast<guint>(k), o);
  }
  // Only after all removals have been signalled, since the signals carry the objects.
  for (size_t k = 0; k < published.size(); ++k)
    if (!stays[k]) g_object_unref(published[k]);

  std::vector<bool> arrives(nodes.size(), false);
  for (size_t j = 0; j < nodes.size(); ++j) {
    if (next[j]) {
      arrives[j] = is_moved(next[j]);
      set_node(next[j], std::move(nodes[j]), canvas, signal);
    } else {
      next[j] = new_node(parent, std::move(nodes[j]), canvas);
      arrives[j] = true;
    }
    // Set for survivors too, because arrivals and departures before them may have shifted their
    // position.
    state_of(next[j])->slot = static_cast<int>(j);
  }
  // The new children are in place before the additions are signalled, so a client that asks back
  // from its handler sees what it was just told. Signalling in ascending order keeps each index
  // right at the time it is sent.
  published = std::move(next);
  if (signal)
    for (size_t j = 0; j < published.size(); ++j)
      if (arrives[j]) g_signal_emit_by_name(parent, "children-changed::add", static_cast<guint>(j), published[j]);
}

// The entries drawn in this frame are updated and signalled as any node;
// those that left the view stay, out of view, for the clients holding them.
// When the count changes the entries are others: all made before go.
static void sync_list(AtkObject* list, int old_total, std::vector<Node> drawn, GtkWidget* canvas, bool signal) {
  // Expects s->node to be updated already, with old_total as the only trace of the count before
  // it. It leaves two references on each drawn entry, one in entries and one in children.
  NodeState* s = state_of(list);
  if (old_total != s->node.total && !s->entries.empty()) {
    // Drops the second reference of the drawn entries and empties children, so the sweep at the
    // end finds no freed objects there.
    release(s->children);
    for (auto& [index, entry] : s->entries) {
      state_of(entry)->defunct = true;
      if (signal) atk_object_notify_state_change(entry, ATK_STATE_DEFUNCT, TRUE);
      g_object_unref(entry);
    }
    s->entries.clear();
  }
  std::vector<AtkObject*> next;
  next.reserve(drawn.size());
  for (Node& node : drawn) {
    // Read now, because the node is moved away before the index is needed again.
    const int index = node.index;
    AtkObject* entry = nullptr;
    auto found = s->entries.find(index);
    if (found != s->entries.end() && state_of(found->second)->node.act != node.act) {
      // The row's control became another (a command to copy): a new object.
      state_of(found->second)->defunct = true;
      if (signal) atk_object_notify_state_change(found->second, ATK_STATE_DEFUNCT, TRUE);
      // A replaced entry that was drawn last time is also held by children. That reference goes
      // too, and the pointer is erased so the sweep at the end doesn't touch it again.
      const auto held = std::find(s->children.begin(), s->children.end(), found->second);
      if (held != s->children.end()) {
        g_object_unref(*held);
        s->children.erase(held);
      }
      g_object_unref(found->second);
      s->entries.erase(found);
      found = s->entries.end();
    }
    if (found != s->entries.end()) {
      entry = found->second;
      set_node(entry, std::move(node), canvas, signal);
    } else {
      entry = new_node(list, std::move(node), canvas);
      s->entries.emplace(index, entry);
    }
    NodeState* e = state_of(entry);
    e->slot = index;
    e->drawn = true;
    next.push_back(ATK_OBJECT(g_object_ref(entry)));
  }
  // Each reference from the last frame is dropped, also for entries still drawn, since next holds
  // its own. Entries that left survive through the map. Clearing node.shown lets set_node notice
  // the change and signal it when the entry scrolls back in.
  for (AtkObject* entry : s->children) {
    NodeState* e = state_of(entry);
    if (std::find(next.begin(), next.end(), entry) == next.end()) {
      e->drawn = false;
      e->node.shown = false;
      if (signal) {
        atk_object_notify_state_change(entry, ATK_STATE_SHOWING, FALSE);
        atk_object_notify_state_change(entry, ATK_STATE_VISIBLE, FALSE);
      }
    }
    g_object_unref(entry);
  }
  s->children = std::move(next);
}

// Returns a borrowed pointer, or null; the caller takes a reference if it keeps it. Text nodes and
// dialogs are passed over, as they aren't targets the App's focus can name.
static AtkObject* find_published(const std::vector<AtkObject*>& objects, const App::TargetKey& key) {
  for (AtkObject* o : objects) {
    const NodeState* s = state_of(o);
    if (!is_text(s->node.role) && !is_dialog(s->node.role) && s->node.act == key.act &&
        s->node.index == key.index)
      return o;
    // Looked up in the map instead of by scanning, which also finds an entry kept out of view. The
    // action must match as well, because the row may have changed its control.
    if (s->node.role == Role::List && App::in_accessible_list(s->node.items, key.act)) {
      const auto found = s->entries.find(key.index);
      if (found != s->entries.end() && state_of(found->second)->node.act == key.act) return found->second;
    }
    if (AtkObject* inner = find_published(s->children, key)) return inner;
  }
  return nullptr;
}

// The frame's nodes, with the entries it drew gathered into their list,
// which stands where its first entry stood.
static std::vector<Node> published_tree(App& app) {
  std::vector<Node> tree = app.accessible_tree();
  std::optional<Node> list = app.accessible_list();
  if (!list) return tree;
  std::vector<Node> out;
  out.reserve(tree.size());
  // The list's place, counted in the output and not in the tree. From A, e1, e2, B the output
  // becomes A, B with the place at 1, and the result is A, list, B with e1 and e2 inside the list.
  size_t at = 0;
  for (Node& node : tree) {
    if (!App::in_accessible_list(list->items, node.act)) {
      out.push_back(std::move(node));
      continue;
    }
    if (list->children.empty()) at = out.size();
    list->children.push_back(std::move(node));
  }
  // Nothing drawn (a scan not yet done, nothing found): no list.
  if (list->children.empty()) return out;
  out.insert(out.begin() + static_cast<long>(at), std::move(*list));
  return out;
}

static void sync_canvas(AtkObject* accessible, GtkWidget* canvas, App& app) {
  CanvasState* cs = canvas_state_of(accessible);
  std::vector<Node> tree = published_tree(app);
  const auto is_overlay = [](const std::vector<AtkObject*>& objects) {
    return objects.size() == 1 && is_dialog(state_of(objects.front())->node.role);
  };
  // An overlay is recognised by shape: the whole tree is a single dialog or alert.
  const bool overlay = tree.size() == 1 && is_dialog(tree.front().role);
  // The screen's objects are set aside only on the way from screen to overlay. When one overlay
  // replaces another, this is skipped and sync_children exchanges them, so the stored screen isn't
  // overwritten.
  if (overlay && !is_overlay(cs->children) && cs->below.empty()) {
    for (size_t k = cs->children.size(); k-- > 0;)
      g_signal_emit_by_name(accessible, "children-changed::remove", static_cast<guint>(k), cs->children[k]);
    // Moved with their references and not marked defunct, although the client was told that they
    // left. Their slots stay as they were, which is right again when they return.
    cs->below = std::move(cs->children);
    cs->children.clear();
  } else if (!overlay && !cs->below.empty()) {
    // Syncing with no nodes retires the dialog with the usual signals before the stored screen
    // takes its place.
    sync_children(accessible, cs->children, {}, canvas, true);
    cs->children = std::move(cs->below);
    cs->below.clear();
    for (size_t k = 0; k < cs->children.size(); ++k)
      g_signal_emit_by_name(accessible, "children-changed::add", static_cast<guint>(k), cs->children[k]);
  }
  // Runs in every case: it builds a new overlay, or catches a restored screen up with whatever
  // changed while it was hidden.
  sync_children(accessible, cs->children, std::move(tree), canvas, true);

  // Looked up after the sync, so the pointer refers to an object of this frame. Without keyboard
  // focus on the canvas nothing is focused, whatever key the App holds.
  AtkObject* focused = nullptr;
  if (gtk_widget_has_focus(canvas) && app.m_focus.key) focused = find_published(cs->children, *app.m_focus.key);
  if (focused == cs->focused) return;
  // One that left with this frame says so in its state already.
  if (cs->focused) {
    state_of(cs->focused)->focused = false;
    if (!state_of(cs->focused)->defunct) atk_object_notify_state_change(cs->focused, ATK_STATE_FOCUSED, FALSE);
    g_object_unref(cs->focused);
  }
  cs->focused = focused ? ATK_OBJECT(g_object_ref(focused)) : nullptr;
  if (!focused) return;
  // The flag is set before the signals, so a client that asks for the state set in its handler
  // already finds FOCUSED there.
  state_of(focused)->focused = true;
  atk_object_notify_state_change(focused, ATK_STATE_FOCUSED, TRUE);
  g_signal_emit_by_name(accessible, "active-descendant-changed", focused);
}

// ---- The canvas's accessible ----------------------------------------------------

static void brell_canvas_accessible_init(BrellCanvasAccessible* self) { self->state = new CanvasState; }

// The hidden screen is released along with the visible children, since an overlay may still be
// open. Nodes a client holds live on, marked defunct.
static void brell_canvas_accessible_finalize(GObject* object) {
  CanvasState* cs = canvas_state_of(object);
  release(cs->children);
  release(cs->below);
  if (cs->focused) g_object_unref(cs->focused);
  delete cs;
  G_OBJECT_CLASS(brell_canvas_accessible_parent_class)->finalize(object);
}

// The data is the widget. The accessible is stored on it as a plain pointer without a reference,
// which lets publish_accessibility find it without asking GTK, as that would create one.
static void brell_canvas_accessible_initialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(brell_canvas_accessible_parent_class)->initialize(object, data);
  atk_object_set_role(object, ATK_ROLE_PANEL);
  atk_object_set_name(object, "Brellvane");
  g_object_set_data(G_OBJECT(data), ACCESSIBLE_KEY, object);
}

// The first question from a client builds the children and starts the
// recording of texts; the next frame adds the labels.
static void ensure_built(AtkObject* object) {
  // Called first by each entry point that reads the canvas's children. If the App can't be reached
  // yet, built stays false and the next question tries again.
  CanvasState* cs = canvas_state_of(object);
  if (cs->built) return;
  GtkWidget* canvas = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  App* app = app_of(canvas);
  if (!app) return;
  // Set before the building starts, so a question arriving in the middle returns at once instead
  // of building a second time.
  cs->built = true;
  app->m_a11y_listening = true;
  // No signals, as the client learns of these children from the answer to its own call.
  sync_children(object, cs->children, published_tree(*app), canvas, false);
  app->request_redraw();
}

static gint brell_canvas_accessible_get_n_children(AtkObject* object) {
  ensure_built(object);
  return static_cast<gint>(canvas_state_of(object)->children.size());
}

static AtkObject* brell_canvas_accessible_ref_child(AtkObject* object, gint i) {
  ensure_built(object);
  const std::vector<AtkObject*>& children = canvas_state_of(object)->children;
  if (i < 0 || static_cast<size_t>(i) >= children.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(children[i]));
}

static void brell_canvas_accessible_class_init(BrellCanvasAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = brell_canvas_accessible_finalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->initialize = brell_canvas_accessible_initialize;
  atk->get_n_children = brell_canvas_accessible_get_n_children;
  atk->ref_child = brell_canvas_accessible_ref_child;
}

static AtkObject* brell_canvas_accessible_ref_accessible_at_point(AtkComponent* component, gint x, gint y,
                                                           AtkCoordType coords) {
  ensure_built(ATK_OBJECT(component));
  return child_at(canvas_state_of(component)->children, x, y, coords);
}

static void brell_canvas_accessible_component_init(AtkComponentIface* iface) {
  // GObject starts this table as a copy of the parent type's, so extents and the rest keep GTK's
  // behaviour and only the lookup by point is replaced. The canvas's nodes aren't widgets, so GTK
  // couldn't find them.
  iface->ref_accessible_at_point = brell_canvas_accessible_ref_accessible_at_point;
}

// ---- The canvas widget ----------------------------------------------------------

static gboolean brell_canvas_focus_changed(GtkWidget* widget, GdkEventFocus* event) {
  // One handler serves both events, so the parent's matching handler is chosen by the direction
  // and its result is passed on.
  const gboolean handled =
      event->in ? GTK_WIDGET_CLASS(brell_canvas_parent_class)->focus_in_event(widget, event)
                : GTK_WIDGET_CLASS(brell_canvas_parent_class)->focus_out_event(widget, event);
  // The next frame publishes the focus of the focused target.
  gtk_widget_queue_draw(widget);
  return handled;
}

static void brell_canvas_init(BrellCanvas*) {}

static void brell_canvas_class_init(BrellCanvasClass* klass) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->focus_in_event = brell_canvas_focus_changed;
  widget->focus_out_event = brell_canvas_focus_changed;
  // GTK makes an object of this type when the widget's accessible is first requested, and then
  // calls its initialize with the widget.
  gtk_widget_class_set_accessible_type(widget, brell_canvas_accessible_get_type());
}

// The App is attached as a bare pointer with no destroy function, so the canvas doesn't own it and
// app_of trusts it for as long as it is set. The returned widget has a floating reference, which
// the container it is put into takes over.
GtkWidget* App::create_canvas() {
  GtkWidget* canvas = GTK_WIDGET(g_object_new(brell_canvas_get_type(), nullptr));
  g_object_set_data(G_OBJECT(canvas), APP_KEY, this);
  return canvas;
}

// To be called after a frame, when the App's nodes describe what was drawn. Without a canvas, or
// before a client has asked for the children, it returns without collecting any nodes.
void App::publish_accessibility() {
  if (!m_canvas) return;
  // Never created here: only a client's question creates the accessible.
  AtkObject* accessible = static_cast<AtkObject*>(g_object_get_data(G_OBJECT(m_canvas), ACCESSIBLE_KEY));
  if (!accessible || !canvas_state_of(accessible)->built) return;
  sync_canvas(accessible, m_canvas, *this);
}
