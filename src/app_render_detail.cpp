// The category detail and the list of entries to remove by hand.
#include "app.h"

void App::draw_category_detail() { m_content_height = m_r_content.h; }

void App::draw_manual_list() { m_content_height = m_r_content.h; }
