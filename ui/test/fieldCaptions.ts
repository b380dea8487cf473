// How a form field is named: by caption elements alone, never by an element
// that also holds the field, whose value or placeholder some engines read
// into the name.

/** The texts of the elements that name `field` through aria-labelledby; fails when one holds a control. */
export function captionTexts(field: Element): string[] {
  const ids = (field.getAttribute("aria-labelledby") ?? "").split(/\s+/).filter(Boolean);
  if (ids.length === 0) throw new Error(`${field.tagName} is not named by a caption`);
  return ids.map((id) => {
    const caption = field.ownerDocument.getElementById(id);
    if (!caption) throw new Error(`no caption element ${id}`);
    if (caption.querySelector("input, select, textarea")) throw new Error(`caption ${id} holds a control`);
    return caption.textContent ?? "";
  });
}
