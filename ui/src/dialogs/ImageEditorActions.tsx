export interface ImageEditorActionsProps {
  hasImage: boolean;
  uploadText: string;
  replaceText: string;
  onUpload: () => void;
  onRemove: () => void;
}

/** The buttons beside a photo or logo preview: upload (or replace) and, with an image, remove. */
export function ImageEditorActions({ hasImage, uploadText, replaceText, onUpload, onRemove }: ImageEditorActionsProps) {
  return (
    <div className="logo-editor-actions">
      <button type="button" className="btn-ghost sm" onClick={onUpload}>
        {hasImage ? replaceText : uploadText}
      </button>
      {hasImage && (
        <button type="button" className="btn-ghost sm danger" onClick={onRemove}>
          Remove
        </button>
      )}
    </div>
  );
}
