// The main window's growth: which edges each widget keeps its distance to as the window is
// resized (Unit1/window_growth.h), and its place kept for the next start.
#include "Unit1/Unit1.h"
#include "Unit1/window_place.h"

namespace zephyra {

void TForm1::build_growth() {
  growth_ = new WindowGrowth(*this, *Panel1, *wb1);
  constexpr Anchors top_right{Edge::far, Edge::near}, wide_top{Edge::both, Edge::near},
      bottom_left{Edge::near, Edge::far}, wide_bottom{Edge::both, Edge::far},
      bottom_right{Edge::far, Edge::far}, both{Edge::both, Edge::both};
  // Label1, Label2, Label5 and BitBtn1 stay at the top left, where they are written.
  for (QWidget* entry : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Label7)})
    growth_->anchor(entry, wide_top);
  growth_->anchor(BitBtn3, top_right);
  growth_->anchor(BitBtn4, top_right);
  growth_->anchor(downloadlist, both);
  growth_->anchor(filter1, bottom_right);
  for (QWidget* under : {static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label4), static_cast<QWidget*>(Label6)})
    growth_->anchor(under, bottom_left);
  growth_->anchor(pbar1, wide_bottom);
  growth_->lay_out();
}

void TForm1::keep_window_place() { store_window_place(state_.settings, *this); }

void TForm1::take_kept_window_place() { restore_window_place(state_.settings, *this); }

}  // namespace zephyra
