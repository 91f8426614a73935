import { createRoot } from "react-dom/client";
import App from "./App";
import { applyTheme, readStoredTheme } from "./hooks/useTheme";
import "./index.css";

// Before the first paint, so a dark window never flashes light.
applyTheme(readStoredTheme());

const root = document.getElementById("root");
if (!root) throw new Error("The document has no #root element");
createRoot(root).render(<App />);
