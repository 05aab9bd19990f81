"""How the sources list is cut into slides (pure arithmetic, no UNO).

Every slide of the list has the title band and one text box below it. The
list takes as few slides as it can at the smallest size, and then the
largest size at which it still takes no more; one source is never split
over two slides, and one too long for a whole slide is shortened.
"""

from dataclasses import dataclass

from . import layout

TITLE = "Sources"
CONTINUED_TITLE = "Sources (continued)"
ELLIPSIS = "…"


@dataclass
class SourcesPlan:
    title: tuple
    title_fit: layout.TextFit   # fits the longer of the two titles
    text: tuple
    points: float
    pages: list                 # the source lines of each slide


def capacity(box, points):
    """How many wrapped lines fit the box at this size."""
    count = int((box[3] - 2 * layout.TEXT_INSET) / (points * layout.LINE_HEIGHT * layout.HMM_PER_POINT)) + 1
    while count > 0 and not layout.TextFit(points, count).fits(box):
        count -= 1
    return count


def shortened(line, box, points):
    """The line, cut and ended with an ellipsis where it would not fit the
    whole box on its own."""
    room = capacity(box, points)
    if layout.wrapped_line_count([line], points, box[2]) <= room:
        return line
    shortest, longest = 0, len(line)  # the longest cut that fits lies in between
    while shortest < longest:
        middle = (shortest + longest + 1) // 2
        if layout.wrapped_line_count([line[:middle] + ELLIPSIS], points, box[2]) <= room:
            shortest = middle
        else:
            longest = middle - 1
    return line[:shortest].rstrip() + ELLIPSIS


def paginate(lines, box, points):
    """The lines laid out on slides at this size; None when one line alone
    is too long for a slide."""
    room = capacity(box, points)
    pages, page, used = [], [], 0
    for line in lines:
        count = layout.wrapped_line_count([line], points, box[2])
        if count > room:
            return None
        if page and used + count > room:
            pages.append(page)
            page, used = [], 0
        page.append(line)
        used += count
    if page:
        pages.append(page)
    return pages


def plan_sources(page_width, page_height, lines):
    """The slides of the sources list; no slide when there are no lines."""
    title_box, title_fit = layout.title_band(page_width, CONTINUED_TITLE)
    top = layout.MARGIN + layout.TITLE_HEIGHT + layout.GAP
    box = (layout.MARGIN, top, layout.text_width(page_width), page_height - layout.MARGIN - top)
    largest, smallest = layout.SOURCES_POINTS
    lines = [shortened(line, box, smallest) for line in lines]
    fewest = len(paginate(lines, box, smallest))
    points = float(largest)
    while points > smallest:
        pages = paginate(lines, box, points)
        if pages is not None and len(pages) <= fewest:
            break
        points -= 0.5
    return SourcesPlan(title_box, title_fit, box, points, paginate(lines, box, points))
