import { createRoot } from "react-dom/client";
import { StoreProvider } from "./store/StoreProvider";
import { AppFrame } from "./views/frame/AppFrame";
import "./theme/index.css";

createRoot(document.getElementById("root")!).render(
  <StoreProvider>
    <AppFrame />
  </StoreProvider>,
);
