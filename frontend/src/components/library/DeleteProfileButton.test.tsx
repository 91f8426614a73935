import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { deferred } from "../../test/fixtures";
import { DeleteProfileButton, type DeleteProfileButtonProps } from "./DeleteProfileButton";

function renderButton(props: Partial<DeleteProfileButtonProps> = {}) {
  const onDelete = vi.fn<DeleteProfileButtonProps["onDelete"]>(() => Promise.resolve());
  render(
    <div>
      <p>outside</p>
      <DeleteProfileButton
        name="work"
        kind="profile"
        isRunning={false}
        world="claude"
        busy={false}
        onDelete={onDelete}
        {...props}
      />
    </div>,
  );
  return onDelete;
}

const trigger = () => screen.getByRole("button", { name: /^(Delete profile…|Quit to delete)$/ });
const dialog = () => screen.queryByRole("dialog");
const optIn = () => screen.getByRole("checkbox");
const confirmButton = () => screen.getByRole("button", { name: /^(Delete launcher|Delete \+ erase data)$/ });

describe("DeleteProfileButton", () => {
  it("asks first, then deletes without the data and closes", async () => {
    const onDelete = renderButton();
    expect(trigger()).toHaveAttribute("title", "Delete work");
    expect(dialog()).toBeNull();

    fireEvent.click(trigger());
    expect(trigger()).toHaveAttribute("aria-expanded", "true");
    expect(dialog()).toHaveTextContent("Delete “work”? This can’t be undone.");
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      "Launcher app",
      "Code CLI alias claude-work",
      "Registry entry",
    ]);
    expect(optIn()).not.toBeChecked();
    expect(onDelete).not.toHaveBeenCalled();

    await act(async () => fireEvent.click(confirmButton()));
    expect(onDelete).toHaveBeenCalledWith(false);
    expect(dialog()).toBeNull();
  });

  it("erases the data only when the opt-in is ticked, and names the button after it", async () => {
    const onDelete = renderButton();
    fireEvent.click(trigger());
    fireEvent.click(screen.getByRole("checkbox", { name: "Also delete login + chats (data dir)" }));
    expect(confirmButton()).toHaveTextContent("Delete + erase data");
    await act(async () => fireEvent.click(confirmButton()));
    expect(onDelete).toHaveBeenCalledWith(true);

    // The opt-in starts unticked at the next opening.
    fireEvent.click(trigger());
    expect(optIn()).not.toBeChecked();
    expect(confirmButton()).toHaveTextContent("Delete launcher");
  });

  it.each([
    [
      "claude",
      "I understand this erases the real Claude install — its login and all data.",
      "The real ~/Library Claude data dir — your primary login + all chats",
    ],
    [
      "codex",
      "I understand this erases the real Codex install — its login and all data.",
      "The real Codex data dir + ~/.codex agent home (login, sessions)",
    ],
  ] as const)("deletes the default %s install only with the opt-in", async (world, label, item) => {
    const name = world === "codex" ? "Default Codex" : "Default ~/.claude";
    const onDelete = renderButton({ kind: "default", world, name });
    fireEvent.click(trigger());
    expect(dialog()).toHaveTextContent(item);
    expect(confirmButton()).toBeDisabled();
    fireEvent.click(screen.getByRole("checkbox", { name: label }));
    expect(confirmButton()).toBeEnabled();
    expect(confirmButton()).toHaveTextContent("Delete + erase data");
    await act(async () => fireEvent.click(confirmButton()));
    expect(onDelete).toHaveBeenCalledWith(true);
  });

  it("shows a refusal in place and stays open; while deleting, nothing can be pressed twice", async () => {
    const answer = deferred<void>();
    const onDelete = vi.fn(() => answer.promise);
    renderButton({ onDelete });
    fireEvent.click(trigger());
    fireEvent.click(confirmButton());
    expect(confirmButton()).toBeDisabled();
    expect(screen.getByRole("button", { name: "Cancel" })).toBeDisabled();
    expect(optIn()).toBeDisabled();

    await act(async () => answer.reject("Quit work before deleting it"));
    expect(screen.getByRole("alert")).toHaveTextContent("Quit work before deleting it");
    expect(dialog()).not.toBeNull();
    expect(confirmButton()).toBeEnabled();
    expect(onDelete).toHaveBeenCalledTimes(1);

    // A new try clears the old text first.
    fireEvent.click(confirmButton());
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("keeps the opt-in and the failure across a second click on the trigger, drops both on Cancel or outside", async () => {
    renderButton({ onDelete: vi.fn(() => Promise.reject("Remove /x: Permission denied (os error 13)")) });
    fireEvent.click(trigger());
    fireEvent.click(optIn());
    await act(async () => fireEvent.click(confirmButton()));
    expect(screen.getByRole("alert")).toHaveTextContent("Remove /x: Permission denied (os error 13)");

    fireEvent.click(trigger());
    expect(dialog()).toBeNull();
    fireEvent.click(trigger());
    expect(optIn()).toBeChecked();
    expect(screen.getByRole("alert")).toBeInTheDocument();

    // Presses inside the popover keep it.
    fireEvent.mouseDown(dialog()!);
    expect(dialog()).not.toBeNull();
    fireEvent.mouseDown(screen.getByText("outside"));
    expect(dialog()).toBeNull();
    fireEvent.click(trigger());
    expect(optIn()).not.toBeChecked();
    expect(screen.queryByRole("alert")).toBeNull();

    fireEvent.click(optIn());
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(dialog()).toBeNull();
    fireEvent.click(trigger());
    expect(optIn()).not.toBeChecked();
  });

  it.each([
    [{ isRunning: true }, "Quit to delete", "Quit work before deleting"],
    [{ busy: true }, "Delete profile…", "Delete work"],
  ])("is disabled with %j", (props, text, title) => {
    renderButton(props);
    expect(trigger()).toHaveTextContent(text);
    expect(trigger()).toHaveAttribute("title", title);
    expect(trigger()).toBeDisabled();
  });

  it("lists only the launcher and the registry entry for a Codex profile", () => {
    renderButton({ world: "codex" });
    fireEvent.click(trigger());
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual(["Launcher app", "Registry entry"]);
    expect(screen.getByRole("checkbox", { name: "Also delete login (data dir)" })).toBeInTheDocument();
  });
});
